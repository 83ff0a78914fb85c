/*
 * Shrinks a held node and lights its glow child, then tweens back to the scale recorded at the
 * press.
 */
#include "game/ui/Press_Feel.h"

#include "game/core/Global.h"
#include "host/scene/scene.h"

namespace lk {

namespace {
constexpr float kPressTime = 0.1f;
void show_glow(SceneNode& n, bool on) {
  if (SceneNode* g = n.find_child("glow")) g->set_active(on);
}
}  // namespace

void Press_Feel::bind(Binder<Press_Feel>& b) { b.field("scale", &Press_Feel::scale); }

void Press_Feel::on_press(const PointerEvent&) {
  // Without the held_ test a second press would record the shrunken scale as rest_.
  if (held_ || !Global::mouse_enabled || Global::menu_open) return;
  held_ = true;
  rest_ = node().local_scale;
  show_glow(node(), true);
  press_ = scene().tweens().scale(node(), {rest_.x * scale, rest_.y * scale, rest_.z}, kPressTime);
}

void Press_Feel::on_release(const PointerEvent&) { restore(); }

void Press_Feel::on_cancel() { restore(); }

void Press_Feel::restore() {
  if (!held_) return;
  held_ = false;
  show_glow(node(), false);
  // The shrink may still be running, so it ends before the return starts.
  press_.kill();
  scene().tweens().scale(node(), rest_, kPressTime);
}

}  // namespace lk
