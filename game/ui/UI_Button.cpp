/*
 * Turns a press and its release into a button's effects. The press records the resting scale and
 * starts the shrink; the release undoes both, then plays the sound, switches pages and runs the
 * bound operation, while a cancel only undoes the press.
 */
#include "game/ui/UI_Button.h"

#include "game/core/Global.h"
#include "game/register.h"
#include "game/ui/Player_Settings.h"
#include "host/log.h"
#include "host/scene/scene.h"

namespace lk {

namespace {
constexpr float kPressTime = 0.1f;
void show_glow(SceneNode& n, bool on) {
  if (SceneNode* g = n.find_child("glow")) g->set_active(on);
}
}  // namespace

void UI_Button::bind(Binder<UI_Button>& b) {
  b.field("on_click", &UI_Button::on_click).field("sound", &UI_Button::sound);
  b.field("hide", &UI_Button::hide).field("show", &UI_Button::show);
}

void UI_Button::on_press(const PointerEvent&) {
  if (held_) return;
  held_ = true;
  rest_scale_ = node().local_scale;
  show_glow(node(), true);
  scene().tweens().scale(node(), {rest_scale_.x * 0.9f, rest_scale_.y * 0.9f, rest_scale_.z}, kPressTime);
}

void UI_Button::restore() {
  held_ = false;
  show_glow(node(), false);
  scene().tweens().kill(node());
  scene().tweens().scale(node(), rest_scale_, kPressTime);
}

void UI_Button::on_release(const PointerEvent&) {
  if (!held_) return;
  // Runs first, so held_ is already false if the page switch or the call leads back to this
  // button.
  restore();
  if (!sound.empty())
    if (Global* g = Global::find_global(node())) g->Play_Sound(sound);
  for (const NodeRef& n : hide)
    if (n) n->set_active(false);
  // Coming after the hide loop, this leaves a node named in both lists shown.
  for (const NodeRef& n : show)
    if (n) n->set_active(true);
  // An unset on_click is passed over silently; only a bound call that fails is logged.
  if (on_click.valid() && !on_click.call()) log_warning(node().path() + " UI_Button: bound operation not reached");
}

void UI_Button::on_cancel() {
  if (held_) restore();
}

void register_ui_classes() {
  register_class<UI_Button>("UI_Button");
  register_class<Player_Settings>("Player_Settings");
}

}  // namespace lk
