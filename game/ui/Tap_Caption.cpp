#include "game/ui/Tap_Caption.h"

#include "game/core/Global.h"
#include "game/ui/Feedback.h"

namespace lk {

using G = lk::Global;

void Tap_Caption::bind(Binder<Tap_Caption>& b) {
  b.field("text", &Tap_Caption::text).field("until_hit", &Tap_Caption::until_hit).field("shake", &Tap_Caption::shake);
}

void Tap_Caption::on_press(const PointerEvent&) {
  // The same gate as every other action: nothing answers while input is closed or the menu is open.
  if (!G::mouse_enabled || G::menu_open) return;
  if (until_hit != 0 && G::get_flag(G::hit_arr, until_hit, node().path() + " Tap_Caption until_hit")) return;
  Feedback::say(node(), text, shake);
}

}  // namespace lk
