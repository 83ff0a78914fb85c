/*
 * Turns button presses into an entry text and compares it with the answer. click_fun closes the
 * shared input gate G::mouse_enabled, changes the entry and the look of the button for the current
 * mode, and schedules check_fun, which solves the lock or sees to the gate. The entry lives in
 * val_get_arr for a sequence lock and in val_arr for the other kinds, where the index is the
 * button number. on_first_frame has to fill buttons_ and the start values before presses can be
 * judged, and on_deactivate brings both entry and look back to the start.
 */
#include "game/puzzles/locks/NumberLock.h"

#include <algorithm>
#include <cmath>

#include "game/core/Global.h"
#include "game/puzzles/locks/lock_helpers.h"
#include "game/rooms/Click_fun.h"
#include "game/rooms/Property.h"
#include "game/ui/Feedback.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

void NumberLock::bind(Binder<NumberLock>& b) {
  b.field("answer", &NumberLock::answer)
      .field("saw_another_hint", &NumberLock::saw_another_hint)
      .field("iobj_remove", &NumberLock::iobj_remove)
      .field("iobj_conditions", &NumberLock::iobj_conditions)
      .field("rot_angle", &NumberLock::rot_angle)
      .field("order_click", &NumberLock::order_click)
      .field("loader", &NumberLock::loader)
      .field("click_count", &NumberLock::click_count)
      .field("click_eff", &NumberLock::click_eff)
      .field("order_click_blink_effect", &NumberLock::order_click_blink_effect)
      .field("Skip", &NumberLock::Skip);
  b.op("check_fun", &NumberLock::check_fun).op("skip_fun", &NumberLock::skip_fun).op("open_fun", &NumberLock::open_fun);
  b.reset([] { Global = {}; });
}

// ---- lifecycle ------------------------------------------------------------------------------

void NumberLock::on_first_frame() {
  Global = G::find_global(node());
  total_buttons = 0;
  // Slot 0 stays empty so that the index equals the button number; 97 slots hold b1 to b96.
  buttons_.assign(kValueSlots, NodeRef());
  // Numbers are tried only up to the child count: among 12 children a "b13" would not be found.
  for (size_t a = 1; a <= node().child_count(); ++a) {
    SceneNode* btn = node().find_child("b" + std::to_string(a));
    if (!btn) continue;
    if (a >= size_t(kValueSlots)) {
      log_error(btn->path() + " NumberLock: button number " + std::to_string(a) + " is beyond the " +
                std::to_string(kValueSlots - 1) + " buttons a lock can have; ignored");
      continue;
    }
    ++total_buttons;
    buttons_[a] = btn;
    btn->add<Click_fun>();
    Property& p = btn->add<Property>();
    p.val = int(a);
    p.pro = locks::whole_degrees(btn->z_rotation());
    // A rotation button counts with its start angle before it is ever pressed, so the slot is
    // filled here and again on reset.
    if (rot_angle != 0) val_arr[a] = locks::rotation_start_value(p.pro, p.pos);
  }
  if (loader) {
    ring_ = node().find("bg/loader");
    if (ring_)
      ring_->add<Property>();
    else
      log_error(node().path() + " NumberLock: loader is set but \"bg/loader\" is missing");
  }
}

void NumberLock::on_activate() {
  Global = G::find_global(node());
  G* g = Global.get();
  if (frame_.activate(*this, g, Skip, 1, iobj_remove, saw_another_hint)) {
    frame_.show_skip(g, true);
    if (g) g->skip_ad_alert_show();
  }
}

void NumberLock::on_deactivate() {
  if (!frame_.deactivate(Global.get())) return;
  Scene& s = scene();
  val_get_arr.clear();
  // The copy is taken before the values are cleared, because a cycling button needs its old index
  // to hide the picture that is showing.
  const std::array<int, kValueSlots> old = val_arr;
  val_arr.fill(0);
  const Mode m = mode();
  if (m == Mode::Sequence) {
    if (SceneNode* r = ring_.get()) {
      if (Property* p = r->get<Property>()) p->rot_val = 0;
      // The fill is stopped before the ring is emptied, or it would go on drawing over the reset.
      s.tweens().kill(*r);
      if (FillImage* f = r->fill()) f->fill_amount = 0;
    }
    reset_sequence_look();
    return;
  }
  for (size_t a = 1; a < buttons_.size(); ++a) {
    SceneNode* btn = buttons_[a].get();
    Property* p = btn ? btn->get<Property>() : nullptr;
    if (!p) continue;
    if (m == Mode::Rotation) {
      s.tweens().kill(*btn);
      // The start angle comes from Property.rotation, as pro has moved on with the presses.
      p->pro = locks::whole_degrees(p->rotation.z);
      btn->set_z_rotation(float(p->pro));
      val_arr[a] = locks::rotation_start_value(p->pro, p->pos);
    } else if (m == Mode::Cycling) {
      // The old picture is hidden first and picture 0 shown after it, so a button that was never
      // pressed ends with its start picture visible.
      if (SceneNode* c = btn->child(size_t(std::max(0, old[a])))) c->set_active(false);
      if (SceneNode* c = btn->child(0)) c->set_active(true);
    }
  }
}

// ---- presses --------------------------------------------------------------------------------

void NumberLock::click_fun(SceneNode& clk_node) {
  Property* p = clk_node.get<Property>();
  if (!p || frame_.solved()) return;
  G* g = Global.get();
  Scene& s = scene();
  // The gate stays closed until the check has run. For that reason a refused button leaves the
  // switch below with break and not with return: the check at the end is still scheduled.
  G::mouse_enabled = false;
  if (g) g->Play_Sound("Clk_snd");
  switch (mode()) {
    case Mode::Sequence:
      if (order_click_blink_effect && clk_node.sprite()) {
        s.tweens().kill(clk_node);
        s.tweens()
            .sequence()
            .append(s.tweens().fade(clk_node, 1, 0.1f))
            .append_interval(0.1f)
            .append(s.tweens().fade(clk_node, 0, 0.1f));
      }
      if (SceneNode* top = clk_node.find_child("top")) top->set_active(false);
      if (SceneNode* bot = clk_node.find_child("bot")) bot->set_active(true);
      // The text after the first letter is recorded, so pressing "b12" adds "12".
      val_get_arr.push_back(clk_node.name().size() > 1 ? clk_node.name().substr(1) : std::string());
      break;
    case Mode::Counting:
      // Counts only go up and do not wrap; pressing once too often can be undone only by leaving
      // the view.
      if (slot_ok(p->val, clk_node)) ++val_arr[size_t(p->val)];
      break;
    case Mode::Rotation: {
      if (!slot_ok(p->val, clk_node)) break;
      const locks::RotationPress r = locks::rotation_press(p->pro, rot_angle, p->pos);
      if (r.restarted) {
        s.tweens().kill(clk_node);
        // After a restart the button is set to 0 at once, so the turn below begins there and not
        // at the old angle.
        clk_node.set_z_rotation(0);
      }
      p->pro = r.pro;
      // The slot takes the target angle now, so the test does not depend on how far the turn has
      // come.
      val_arr[size_t(p->val)] = p->pro;
      s.tweens().rotate_z(clk_node, float(p->pro), 0.2f, RotateMode::Shortest);
      break;
    }
    case Mode::Cycling: {
      if (!slot_ok(p->val, clk_node)) break;
      const int pictures = int(clk_node.child_count());
      if (pictures == 0) {
        log_error(clk_node.path() + " NumberLock: a cycling button without pictures");
        break;
      }
      int& v = val_arr[size_t(p->val)];
      if (SceneNode* c = clk_node.child(size_t(std::clamp(v, 0, pictures - 1)))) c->set_active(false);
      // With 4 pictures the index runs 0, 1, 2, 3 and then 0 again, as 3 + 1 is greater than 3.
      v = v + 1 > pictures - 1 ? 0 : v + 1;
      if (SceneNode* c = clk_node.child(size_t(v))) c->set_active(true);
      break;
    }
  }
  if (click_eff) {
    // The full size is read from the node itself, so the effect must be over before the next
    // press; its 0.1 s + 0.1 s match the delay of the check.
    const Vec3 was = clk_node.local_scale;
    s.tweens()
        .sequence()
        .append(s.tweens().scale(clk_node, {was.x * 0.8f, was.y * 0.8f, was.z}, 0.1f))
        .append(s.tweens().scale(clk_node, was, 0.1f));
  }
  invoke(this, &NumberLock::check_fun, 0.2f, frame_.ticket());
}

void NumberLock::skip_fun() {
  skip_val = true;
  frame_.skip_ad(Global.get());
  invoke(this, &NumberLock::check_fun, 0.2f, frame_.ticket());
}

// ---- solved test ----------------------------------------------------------------------------

void NumberLock::check_fun(puzzles::Ticket t) {
  // A press from a visit that has been reset since has nothing left to test.
  if (!skip_val && !frame_.current(t)) return;
  if (frame_.solved()) return;
  if (!skip_val) {
    if (mode() == Mode::Sequence) {
      // On false check_sequence has already dealt with the entry and the gate.
      if (!check_sequence(t)) return;
    } else if (t.view == 101 && seven_sums(val_arr)) {
      skip_val = true;
    }
    // A wrong entry is kept, so the player goes on from the values now set. A sequence entry that
    // is right so far also ends here when the lock has no loader.
    if (!skip_val && entry_text() != answer) {
      G::mouse_enabled = true;
      return;
    }
  }
  // A skip or a right entry without the clue ends here too. Only the press list is emptied; the
  // values in val_arr stay.
  if (!frame_.clue_seen()) {
    val_get_arr.clear();
    log_error("Please Watch Hint...." + std::to_string(t.view));
    G::mouse_enabled = true;
    return;
  }
  if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
    invoke(this, &NumberLock::open_fun, 0.5f, t);
}

// Judges the presses so far. For the answer "3,1,2," the entry "3,1," passes as a beginning, while
// "3,2," clears everything. True means that check_fun should go on to its own comparison; with a
// loader that happens only for the complete answer.
bool NumberLock::check_sequence(const puzzles::Ticket& t) {
  const std::string s = entry_text();
  const bool seen = frame_.clue_seen();
  if (!seen) log_error("Please Watch hint..." + std::to_string(t.view));
  G* g = Global.get();
  Scene& sc = scene();
  if (!seen || !locks::is_prefix(s, answer)) {
    // A wrong order answers visibly before the buttons reset.
    if (seen) Feedback::wrong(node());
    val_get_arr.clear();
    reset_sequence_look();
    if (loader) {
      if (SceneNode* r = ring_.get()) {
        if (Property* p = r->get<Property>()) p->rot_val = 0;
        sc.tweens().kill(*r);
        sc.tweens().fill(*r, 0, 0.5f);
      }
      // The gate opens after 0.5 s, when the ring has run empty; without a controller to make that
      // call it opens at once.
      if (g)
        invoke(g, &G::mouse_enab_fun, 0.5f);
      else
        G::mouse_enabled = true;
    } else {
      G::mouse_enabled = true;
    }
    return false;
  }
  if (loader) {
    SceneNode* r = ring_.get();
    Property* p = r ? r->get<Property>() : nullptr;
    const int entries = locks::entry_count(answer);
    if (p && entries > 0) {
      // Each right press adds an equal share: with 4 entries the ring goes 0.25, 0.5, 0.75, 1. The
      // cap absorbs rounding.
      p->rot_val = std::min(1.0f, p->rot_val + 1.0f / float(entries));
      sc.tweens().fill(*r, p->rot_val, 0.5f);
    }
    if (g) invoke(g, &G::mouse_enab_fun, 0.5f);
    if (s != answer) return false;
  }
  return true;
}

void NumberLock::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

// ---- helpers --------------------------------------------------------------------------------

std::string NumberLock::entry_text() const {
  std::string s;
  if (mode() == Mode::Sequence) {
    // The comma closes each value, so "1," is not taken for the beginning of "12,".
    for (const std::string& v : val_get_arr) s += v + ",";
    return s;
  }
  // total_buttons is a count, not the highest number, so buttons must be numbered without gaps:
  // with b1, b2 and b4 the text would cover slots 1 to 3 and leave out b4.
  for (int a = 1; a <= total_buttons && a < kValueSlots; ++a) s += std::to_string(val_arr[size_t(a)]) + ",";
  return s;
}

NumberLock::Mode NumberLock::mode() const {
  if (order_click) return Mode::Sequence;
  if (click_count) return Mode::Counting;
  if (rot_angle != 0) return Mode::Rotation;
  return Mode::Cycling;
}

bool NumberLock::slot_ok(int n, const SceneNode& where) const {
  if (n >= 1 && n < kValueSlots) return true;
  log_error(where.path() + " NumberLock: button number " + std::to_string(n) + " has no value slot");
  return false;
}

void NumberLock::reset_sequence_look() {
  // Slot 0 and numbers without a button hold null references and are passed over.
  for (const NodeRef& r : buttons_) {
    SceneNode* btn = r.get();
    if (!btn) continue;
    if (SceneNode* top = btn->find_child("top")) top->set_active(true);
    if (SceneNode* bot = btn->find_child("bot")) bot->set_active(false);
  }
}

// Slots 1 to 9 each take part in two sums and 10 to 12 in one, so changing a button can break two
// sums at once. The array is longer than 12, so the reads stay in range even on a smaller lock,
// where absent buttons count as 0.
bool NumberLock::seven_sums(const std::array<int, kValueSlots>& v) {
  auto sum = [&](int a, int b, int c) { return v[size_t(a)] + v[size_t(b)] + v[size_t(c)]; };
  return sum(1, 2, 3) == 6 && sum(4, 5, 6) == 7 && sum(7, 8, 9) == 8 && sum(1, 4, 10) == 8 && sum(2, 5, 7) == 9 &&
         sum(3, 8, 11) == 7 && sum(6, 9, 12) == 6;
}

}  // namespace lk
