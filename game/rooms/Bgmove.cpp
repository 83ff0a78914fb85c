/*
 * Moves the player by hiding one "Bg" node and showing another. A press takes the guard and keeps
 * the button's scale; the release gives the scale back, closes Global::mouse_enabled, resolves the
 * target and switches rooms. With or without a move, an accepted press ends in
 * guard_.reopen_later. The kept scale and the guard value are static, so the buttons of this class
 * share a single press.
 */
#include "game/rooms/Bgmove.h"

#include <string>

#include "game/core/Global.h"
#include "game/core/by_name.h"
#include "game/core/parse.h"
#include "game/core/show.h"
#include "game/core/text_formats.h"
#include "game/ui/press_guard.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

void Bgmove::bind(Binder<Bgmove>& b) {
  b.op("clk_enab_fun", &Bgmove::clk_enab_fun);
  b.reset([] {
    Global = {};
    temp_bgscale = {0, 0, 0};
    bgmove_enable = 0;
  });
}

void Bgmove::on_first_frame() {
  Global = G::find_global(node());
  if (node().name().find("arw") != std::string::npos && node().sprite()) node().sprite()->sorting_order = 10;
}

void Bgmove::on_press(const PointerEvent&) {
  if (G::menu_open) return;
  log_debug(std::string("click_fun") + text::bool_text(G::mouse_enabled));
  if (!G::mouse_enabled || !guard_.take()) return;
  // Only a press that got the guard comes this far, so a refused one cannot overwrite the shared
  // scale that restore_scale needs.
  temp_bgscale = node().local_scale;
  if (!parent_has_number_lock()) scene().tweens().scale(node(), pressed_scale(node().local_scale), 0.1f);
}

void Bgmove::on_release(const PointerEvent&) {
  if (!guard_.end()) return;
  if (!G::mouse_enabled) {
    end_press_without_move();
    return;
  }
  G* g = Global.get();
  G::mouse_enabled = false;
  bgmove_enable = 2;
  restore_scale();

  // The target is resolved before the current room is hidden: a bad passage keeps the player
  // where they are instead of leaving no room on screen.
  const int target = target_room();
  if (target != 0) {
    set_shown(scene().find("Bg" + std::to_string(G::current_bg)), false);
    // The hide above needs the old number and the show below the new one. Bg_Enter also saves on
    // activation, so the new number must be stored before the room is shown.
    G::current_bg = target;
    if (g) g->Play_Sound("Bgmove_snd");
    log_debug("current_bg" + std::to_string(G::current_bg));
    set_shown(scene().find("Bg" + std::to_string(G::current_bg)), true);
  }
  // Without a controller there is nothing to carry the delayed call, so input reopens at once.
  if (g)
    invoke(g, &G::mouse_enab_fun, 0.2f);
  else
    G::mouse_enabled = true;
  guard_.reopen_later(this);
}

void Bgmove::on_cancel() {
  if (guard_.end()) end_press_without_move();
}

void Bgmove::on_destroy() { guard_.on_destroy(); }

void Bgmove::clk_enab_fun() { guard_.reopen(); }

// The arrows are matched by full name first, because their numbers come from the current room
// through Global. Any other name gives its text from the fourth character on: "pas4" yields "4",
// and the move goes to "Bg4".
int Bgmove::target_room() const {
  const std::string& name = node().name();
  int n = 0;
  if (name == "left_arw") {
    n = G::left_bg_num;
  } else if (name == "right_arw") {
    n = G::right_bg_num;
  } else {
    const std::string w = text::where(node(), "Bgmove", "name");
    const std::optional<int> v = parse_int_logged(name.size() > 3 ? std::string_view(name).substr(3) : "", w);
    if (!v) return 0;
    n = *v;
  }
  if (n <= 0 || !scene().find("Bg" + std::to_string(n))) {
    log_error(node().path() + " Bgmove: no room \"Bg" + std::to_string(n) + "\" to move to; staying in room " +
              std::to_string(G::current_bg));
    return 0;
  }
  return n;
}

bool Bgmove::parent_has_number_lock() const { return behaviour_named(node().parent(), "NumberLock") != nullptr; }

void Bgmove::restore_scale() {
  if (parent_has_number_lock()) return;
  // A quick release can come while the 0.1 s press tween still runs; it is stopped so two tweens
  // do not pull at one scale.
  scene().tweens().kill(node());
  scene().tweens().scale(node(), temp_bgscale, 0.1f);
}

void Bgmove::end_press_without_move() {
  bgmove_enable = 2;
  restore_scale();
  guard_.reopen_later(this);
}

}  // namespace lk
