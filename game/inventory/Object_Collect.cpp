/*
 * Turns a press on a scene object into an inventory entry, and plays the object's one-time
 * entrance. At creation and again on the first frame, an object whose number is already set in
 * obj_arr is destroyed; otherwise the entrance may hide it and schedule its return. A press locks
 * input through mouse_enabled and tween_val, records the pick-up, starts the icon's flight and
 * hands the number to box_add. The bar's delayed calls release both locks, so pick-ups run one at
 * a time.
 */
#include "game/inventory/Object_Collect.h"

#include <string_view>

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "game/inventory/box_add.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

void Object_Collect::bind(Binder<Object_Collect>& b) {
  b.field("appear_effect", &Object_Collect::appear_effect)
      .field("iobj_remove", &Object_Collect::iobj_remove)
      .field("iobj_conditions", &Object_Collect::iobj_conditions);
  b.op("obj_showing_fun1", &Object_Collect::obj_showing_fun1).op("obj_showing_fun2", &Object_Collect::obj_showing_fun2);
  b.reset([] { Global = {}; });
}

// ---- lifecycle ----------------------------------------------------------------------------

void Object_Collect::on_create() { presence_check(); }

void Object_Collect::on_first_frame() {
  Global = G::find_global(node());
  // Checked again because the flag may have been set since on_create; a collected object must not
  // start an entrance.
  if (presence_check()) return;
  entrance();
}

void Object_Collect::on_press(const PointerEvent& e) {
  if (G::menu_open || node().name().find("obj") == std::string::npos || G::tween_val != 0 || !G::mouse_enabled) return;
  if (!read_number()) return;
  G* g = Global ? Global.get() : G::find_global(node());
  // Both locks are set before anything else happens, so a second press cannot start another
  // pick-up; box_add::clk_enab_fun clears them.
  G::mouse_enabled = false;
  G::tween_val = number_;
  if (g) g->obj_col_eff_fun(&node());
  // From now on presence_check destroys this object whenever it is built again.
  G::obj_arr[size_t(number_)] = true;
  // The removal and the pick-up are one step of play: one write when both are done.
  if (!iobj_remove.empty() && g) g->remove_listed_items(iobj_conditions, iobj_remove);
  scene().destroy(node());

  target = {e.world.x, e.world.y, 0};
  if (g && g->tween_mc) {
    SceneNode& mc = *g->tween_mc;
    // A move left over from an earlier pick-up would pull the icon away from its new start.
    scene().tweens().kill(mc);
    mc.set_world_position(target);
    if (SceneNode* eff = mc.find_child("effect")) eff->set_active(true);
    if (SceneNode* icon = G::child_at(&mc, number_, node().path() + " Object_Collect tween_mc")) icon->set_active(true);
    // The flight lasts 0.7 s, the same as the delay before box_add::add_fun hides the icon and
    // makes the box; change both together.
    scene().tweens().move(mc, G::ibox_pos, 0.7f);
  }

  // Appended before the save, so the save includes it, and before the bar is called, because
  // add_fun makes a box only for an item listed here.
  G::inv_arr.push_back(number_);
  if (g) {
    g->Play_Sound("objtake_snd");
    g->SaveGame();
  }
  if (box_add* bar = box_add::of(g))
    bar->add_btn1(number_);
  else
    log_error(node().path() + " Object_Collect: no inventory bar (Global.box_add)");
}

// ---- named operations ---------------------------------------------------------------------

void Object_Collect::obj_showing_fun1() { grow_and_drop(); }
void Object_Collect::obj_showing_fun2() { grow_and_drop(); }

// ---- helpers ------------------------------------------------------------------------------

bool Object_Collect::read_number() {
  // The name is parsed once and the outcome kept, failure included, so a bad name is not logged
  // again at each press.
  if (!number_read_) {
    number_read_ = true;
    const std::string& name = node().name();
    const std::string where = node().path() + " Object_Collect item number";
    // The number starts at the fourth character: "obj12" gives 12. The length test matters because
    // substr(3) throws on a shorter name.
    std::optional<int> n =
        parse_flag_index(name.size() > 3 ? std::string_view(name).substr(3) : std::string_view(), where);
    if (n && *n == 0) {
      log_error(where + ": item 0 is the empty box");
      n.reset();
    }
    number_ok_ = n.has_value();
    number_ = n.value_or(0);
  }
  return number_ok_;
}

bool Object_Collect::presence_check() {
  if (!read_number()) return false;
  if (!G::obj_arr[size_t(number_)]) return false;
  scene().destroy(node());
  return true;
}

void Object_Collect::entrance() {
  // number_ok_ is valid here only because presence_check has already called read_number.
  if (!number_ok_ || G::obj_eff_arr1[size_t(number_)]) return;
  if (appear_effect != Thunder1 && appear_effect != BlueStar) return;
  G* g = Global.get();
  const Vec3 at = node().world_position();
  // Hidden until grow_and_drop activates the node again; its position was read first for the
  // effect.
  node().set_active(false);
  const NodeRef& templ = !g ? NodeRef() : appear_effect == Thunder1 ? g->obj_coll_eff : g->BlueStar_eff;
  // Without a controller templ is empty, so g is not dereferenced here.
  if (templ && g->Canvas) {
    SceneNode& copy = scene().instantiate(*templ, g->Canvas.get());
    copy.set_active(true);
    copy.set_world_position(at);
  } else {
    log_warning(node().path() + " Object_Collect: no entrance effect template");
  }
  // Set even when no effect could be shown, so the entrance is not tried again.
  G::obj_eff_arr1[size_t(number_)] = true;
  if (g) g->SaveGame();
  if (appear_effect == Thunder1)
    invoke(this, &Object_Collect::obj_showing_fun1, 2.6f);
  else
    invoke(this, &Object_Collect::obj_showing_fun2, 0.f);
}

// The current height and scale are the end values, so they are read before being overwritten. A
// scale of 1 goes to 0, jumps to 0.3, then grows to 1 in 0.7 s, while the object drops 0.5 units
// and fades in from 0.4 alpha, both in 0.4 s.
void Object_Collect::grow_and_drop() {
  SceneNode& n = node();
  n.set_active(true);
  const float y = n.local_position.y;
  const Vec3 scale = n.local_scale;
  Tweens& tw = scene().tweens();
  tw.kill(n);
  n.local_scale = {0, 0, 0};
  tw.sequence().append(tw.scale(n, {scale.x * 0.3f, scale.y * 0.3f, scale.z}, 0)).append(tw.scale(n, scale, 0.7f));
  if (Sprite* sp = n.sprite()) {
    sp->set_alpha(0.4f);
    tw.fade(n, 1.f, 0.4f);
  }
  n.local_position.y = y + 0.5f;
  tw.move_y(n, y, 0.4f);
}

}  // namespace lk
