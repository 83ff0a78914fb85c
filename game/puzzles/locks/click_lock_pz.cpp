/*
 * Lets the player set on/off switches and records each wanted pattern once it appears. click_fun
 * toggles a switch, writes all switches as text and compares that with ans_arr; a match lights its
 * lamp and schedules check_fun, which clears the switches for the next pattern or finishes the
 * lock. Switch states last for one visit, while the found patterns in solve_arr outlive it and are
 * dropped when a new game begins.
 */
#include "game/puzzles/locks/click_lock_pz.h"

#include "game/core/Global.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

void click_lock_pz::bind(Binder<click_lock_pz>& b) {
  b.field("total_objects", &click_lock_pz::total_objects)
      .field("total_lights", &click_lock_pz::total_lights)
      .field("ans_arr", &click_lock_pz::ans_arr)
      .field("solve_any_order", &click_lock_pz::solve_any_order)
      .field("self_puzzle", &click_lock_pz::self_puzzle)
      .field("saw_another_hint", &click_lock_pz::saw_another_hint)
      .field("iobj_remove", &click_lock_pz::iobj_remove)
      .field("iobj_conditions", &click_lock_pz::iobj_conditions);
  b.op("click_fun", &click_lock_pz::click_fun)
      .op("check_fun", &click_lock_pz::check_fun)
      .op("reset_fun", &click_lock_pz::reset_fun)
      .op("open_fun", &click_lock_pz::open_fun);
  b.reset([] { Global = {}; });
}

void click_lock_pz::on_first_frame() {
  Global = G::find_global(node());
  switches_.clear();
  for (int i = 1; i <= total_objects; ++i) {
    SceneNode* s = node().find_child("b" + std::to_string(i));
    // A missing switch is stored as null, so b1 stays at index 0, b2 at index 1, and the pattern
    // keeps one value per switch.
    switches_.push_back(s);
    if (!s) {
      log_error(node().path() + " click_lock_pz: switch \"b" + std::to_string(i) + "\" is missing");
      continue;
    }
    s->add<Property>().val = i;
    s->add_collider();
  }
}

void click_lock_pz::on_activate() {
  Global = G::find_global(node());
  // This has to be read before activate, which may change the solved state.
  const bool was_solved = frame_.solved();
  frame_.activate(*this, Global.get(), false, 0, iobj_remove, saw_another_hint);
  // Solved before and unsolved now: a new game began. Its patterns are to be found again.
  if (was_solved && !frame_.solved()) {
    solve_arr = {};
    for (int i = 1; i <= kPatterns; ++i)
      if (SceneNode* light = node().find_child("light" + std::to_string(i))) light->set_active(false);
  }
}

void click_lock_pz::on_frame() {
  if (SceneNode* hit = frame_.pointer_hit(*this, move)) {
    current_target = hit;
    click_fun();
  }
}

void click_lock_pz::on_deactivate() {
  reset_fun();
  move = true;
  frame_.new_visit();
}

void click_lock_pz::click_fun() {
  SceneNode* t = current_target.get();
  Property* p = t ? t->get<Property>() : nullptr;
  if (!p) return;
  SceneNode* glow = t->find_child("glow");
  // The glow itself is the switch state and pos follows it. A switch without a glow is turned on
  // by every press and goes off only in reset_fun.
  const bool on = !(glow && glow->active_self());
  if (glow) glow->set_active(on);
  p->pos = on ? 1 : 0;
  // Before the clue is seen a switch still toggles, but its pattern is not compared.
  if (!frame_.clue_seen() && !self_puzzle) return;

  // Every switch is part of the text: with 4 switches and the second and fourth on it reads
  // "0,1,0,1,", and an answer must have the same form.
  const std::string pattern = pattern_text();
  for (size_t i = 1; i <= ans_arr.size(); ++i) {
    if (i > size_t(kPatterns)) {
      log_error(node().path() + " click_lock_pz: pattern " + std::to_string(i) + " is beyond the " +
                std::to_string(kPatterns) + " a lock can record");
      return;
    }
    // In fixed order the search stops at the first pattern whose predecessor is not found: with
    // only pattern 1 found, 2 is compared and 3 is not reached.
    if (i > 1 && !solve_any_order && !solve_arr[i - 1]) return;
    if (solve_arr[i] || ans_arr[i - 1] != pattern) continue;
    move = false;
    solve_arr[i] = true;
    if (SceneNode* light = node().find_child("light" + std::to_string(i))) light->set_active(true);
    invoke(this, &click_lock_pz::check_fun, 0.5f, frame_.ticket());
    // One press records one pattern at most, so equal entries in ans_arr have to be entered one
    // after the other.
    return;
  }
}

void click_lock_pz::check_fun(puzzles::Ticket t) {
  // Without the first test a lock with no lights would count as complete at 0 of 0. Completeness
  // comes before the ticket, so a last pattern still reaches succeed if the player left during the
  // 0.5 s.
  const bool complete = total_lights > 0 && found_lights() >= total_lights;
  if (!complete) {
    // A check from a visit that ended has nothing to clear: the deactivation did it.
    if (!frame_.current(t)) return;
    move = true;
    reset_fun();
    return;
  }
  if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions)) open_fun(t);
}

void click_lock_pz::reset_fun() {
  for (const NodeRef& r : switches_) {
    SceneNode* s = r.get();
    if (!s) continue;
    if (SceneNode* glow = s->find_child("glow")) glow->set_active(false);
    if (Property* p = s->get<Property>()) p->pos = 0;
  }
}

void click_lock_pz::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

std::string click_lock_pz::pattern_text() const {
  std::string s;
  for (const NodeRef& r : switches_) {
    const Property* p = r ? r->get<Property>() : nullptr;
    s += std::to_string(p ? p->pos : 0) + ",";
  }
  return s;
}

int click_lock_pz::found_lights() const {
  int n = 0;
  // Patterns numbered above total_lights can be recorded but do not count towards the solution.
  for (int i = 1; i <= total_lights && i <= kPatterns; ++i) n += solve_arr[size_t(i)] ? 1 : 0;
  return n;
}

}  // namespace lk
