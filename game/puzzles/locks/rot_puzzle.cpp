/*
 * Turns a dial step by step and collects the values entered from it as text, each followed by a
 * comma, which is compared with the start of the answer. Both controls share the lock rot_clk:
 * each takes it on entry, and move_enab_fun gives it back after the tween. A correct but
 * incomplete entry gives it back at once, and a success keeps it.
 */
#include "game/puzzles/locks/rot_puzzle.h"

#include <cmath>

#include "game/core/Global.h"
#include "game/puzzles/locks/lock_helpers.h"
#include "game/rooms/Property.h"
#include "game/ui/Feedback.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

void rot_puzzle::bind(Binder<rot_puzzle>& b) {
  b.field("answer", &rot_puzzle::answer).field("round_mc", &rot_puzzle::round_mc).field("mclip", &rot_puzzle::mclip);
  b.op("rot_fun", &rot_puzzle::rot_fun)
      .op("ok_fun", &rot_puzzle::ok_fun)
      .op("move_enab_fun", &rot_puzzle::move_enab_fun)
      .op("open_fun", &rot_puzzle::open_fun);
  b.reset([] { Global = {}; });
}

void rot_puzzle::on_first_frame() { Global = G::find_global(node()); }

void rot_puzzle::on_activate() {
  Global = G::find_global(node());
  frame_.activate(*this, Global.get(), false, seen_val, iobj_remove, saw_another_hint);
}

void rot_puzzle::on_deactivate() {
  frame_.deactivate(Global.get());
  SceneNode* dial = round_mc.get();
  if (mclip && !G::inner_open && dial) {
    rot_clk = true;
    clk_str.clear();
    // A turn still running would overwrite the zero rotation, so it is stopped first.
    scene().tweens().kill(*dial);
    dial->set_z_rotation(0);
    set_dial_value(0);
  }
  clock_rot = false;
}

void rot_puzzle::rot_fun() {
  SceneNode* dial = round_mc.get();
  if (!rot_clk || !dial) return;
  rot_clk = false;
  // The reported angle is normalised first, so a dial tweened to -45 reads 315.
  const float step = clock_rot ? rot_angle : -rot_angle;
  // Rounding removes the drift a tween may leave in the angle. From 0 the first turn gives -45,
  // which is stored as it is, so OK there enters "-45,"; on the way back 270 + 45 enters the same
  // position as "315,", and 315 + 45 = 360 becomes 0.
  int a = int(std::nearbyint(dial->world_z_rotation() + step));
  if (a >= 360) a = 0;
  if (a == 135)
    clock_rot = true;
  else if (a == 0)
    clock_rot = false;
  // The value is stored before the tween starts, so it does not depend on the animation.
  set_dial_value(a);
  scene().tweens().rotate_z(*dial, float(a), 0.2f, RotateMode::Shortest);
  invoke(this, &rot_puzzle::move_enab_fun, 0.2f);
}

void rot_puzzle::ok_fun() {
  SceneNode* dial = round_mc.get();
  if (!rot_clk || !dial) return;
  rot_clk = false;
  clk_str += std::to_string(dial_value()) + ",";
  // With the answer "135,270," the entry "135," is a shorter start and unlocks the controls;
  // "135,270," has the full length and succeeds. Before the clue has been seen, even a right value
  // takes the path for wrong ones.
  if (locks::is_prefix(clk_str, answer) && frame_.clue_seen()) {
    if (clk_str.size() < answer.size()) {
      rot_clk = true;
      return;
    }
    const puzzles::Ticket t = frame_.ticket();
    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
      invoke(this, &rot_puzzle::open_fun, 0.3f, t);
    return;
  }
  // A wrong number answers visibly while the dial returns to 0.
  if (frame_.clue_seen()) Feedback::wrong(node());
  clk_str.clear();
  scene().tweens().rotate_z(*dial, 0, 0.2f, RotateMode::Shortest);
  set_dial_value(0);
  clock_rot = false;
  invoke(this, &rot_puzzle::move_enab_fun, 0.2f);
}

void rot_puzzle::move_enab_fun() {
  // Once solved the controls stay locked, whatever was pending.
  if (!frame_.solved()) rot_clk = true;
}

void rot_puzzle::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

int rot_puzzle::dial_value() const {
  const Property* p = round_mc ? round_mc->get<Property>() : nullptr;
  return p ? p->val : 0;
}

void rot_puzzle::set_dial_value(int v) {
  if (SceneNode* dial = round_mc.get()) dial->add<Property>().val = v;
}

}  // namespace lk
