// PuzzleFrame: the lifecycle every puzzle shares, as a small helper that a puzzle class owns
// (classes do not derive from each other). The class keeps its own scene fields (Skip, seen_val,
// saw_another_hint, iobj_remove, iobj_conditions, skip_val, move) and passes them in; its
// departures from the shared steps are the FrameRules it builds the helper with. The class
// schedules its own named operations (skip_visible, check_fun, open_fun), so the host reaches
// them by their game names.
//
// Protections every puzzle gets from the helper:
// - Its own view number and the spot that opened it are recorded on activation; a success
//   records that view (never whatever current_zoom says when a late call fires) and open_fun
//   closes the view only while it is still this puzzle's open view. Otherwise the captured spot
//   only gets its solved look.
// - A solved latch: the success steps and open_fun run at most once per instance and run, also
//   when a skip and a solution (or two skips) race.
// - Closing the input gate for a success cancels the controller's pending re-openings, so an
//   earlier button release cannot open input inside the success window; and a late open_fun
//   of another puzzle, whose view is no longer open, cannot open it either.
// - The success saves once right after recording the solution and again after the clue for
//   another view and the item removal, so a process killed in between loses neither.
// - Every reset (deactivation without a container view on top) starts a new visit; a delayed
//   test scheduled in an earlier visit can tell it is stale (Ticket::visit) and do nothing.
//
// Typical use in a class with a skip button:
//   on_activate:   Global = G::find_global(node());
//                  if (frame_.activate(*this, Global.get(), Skip, seen_val, iobj_remove, saw_another_hint))
//                    invoke(this, &FindSame::skip_visible, PuzzleFrame::kSkipDelay);
//   on_frame:      if (SceneNode* hit = frame_.pointer_hit(*this, move)) { current_target = hit; ... }
//   check_fun:     if (solved_test || skip_val) { if (frame_.clue_gate(seen_val)) {
//                    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
//                      invoke(this, &FindSame::open_fun, 0.3f, t); return; } }
//                  move = true;
//   open_fun(t):   frame_.open(*this, Global.get(), t);
//   on_deactivate: if (frame_.deactivate(Global.get())) reset();
#pragma once

#include <string>

#include "host/scene/behaviour.h"
#include "host/scene/node.h"

namespace lk {

class Global;

namespace puzzles {

// Where one puzzle class departs from the shared lifecycle.
struct FrameRules {
  const char* cls = "puzzle";     // class name for log lines
  bool test_panel = true;         // activation calls the controller's test panel
  bool has_skip = true;           // the class has a skip button (hidden on deactivation)
  bool skip_alert = true;         // skip_visible also calls skip_ad_alert_show
  bool skip_needs_view = false;   // skip_visible also needs the view of current_zoom active
  bool closes_gate = true;        // success closes mouse_enabled until open_fun
  bool open_ad = false;           // open_fun calls ita_mid_call on Android
  bool plain_hint_false = false;  // a closed clue gate logs "hint_false" instead of the error line
  bool gate_by_mouse = false;     // the pointer test needs mouse_enabled instead of zoom
};

// What a delayed step needs, captured when it is scheduled.
struct Ticket {
  int view = 0;        // the puzzle's own view
  NodeRef spot;        // the spot that opened it
  unsigned visit = 0;  // the visit the step belongs to
};

class PuzzleFrame {
 public:
  static constexpr float kSkipDelay = 10.0f;

  explicit PuzzleFrame(FrameRules r) : rules_(r) {}

  const FrameRules& rules() const { return rules_; }
  int view() const { return view_; }
  bool solved() const { return solved_; }
  Ticket ticket() const { return {view_, spot_, visit_}; }
  // True when `t` was issued in the current visit.
  bool current(const Ticket& t) const { return t.visit == visit_; }

  // Records the own view (current_zoom), its spot and the solved latch, and calls the test
  // panel when the class has one. Returns true when the skip button is to be offered after
  // kSkipDelay (Skip, the view unsolved and the clue gate by seen_val open); otherwise hides it.
  bool activate(Behaviour& self, Global* g, bool Skip, int seen_val, const std::string& iobj_remove,
                int saw_another_hint);
  // The delayed skip_visible: shows the skip button only while the puzzle's own node is active
  // and it is unsolved (a call from before a success under a container view stays quiet).
  void skip_visible(Behaviour& self, Global* g) const;
  void show_skip(Global* g, bool on) const;
  // The skip press's shared part: skip_adfun on the controller.
  void skip_ad(Global* g) const;
  // The pointer test: the node under a press that went down this frame, when `move` and the
  // gate hold; trigger colliders do not swallow the press. Null when nothing applies.
  SceneNode* pointer_hit(Behaviour& self, bool move) const;

  // The clue gate for the own view: seen_val 0 or its clue seen. A closed gate is logged.
  bool clue_gate(int seen_val) const;
  // Whether the clue of the own view has been seen.
  bool clue_seen() const;
  // The success steps for the view of `t`. False (and nothing done) when this instance has
  // already succeeded or the view is solved; the caller then schedules nothing.
  bool succeed(Global* g, const Ticket& t, int saw_another_hint, const std::string& iobj_remove,
               const std::string& iobj_conditions);
  // open_fun: closes the view when it is still this puzzle's open view, otherwise gives the
  // captured spot its solved look. Reopens input when it closed the own view, or when the gate
  // is still the one this success closed (no later success took it); never during an ending.
  // Runs once per instance.
  void open(Behaviour& self, Global* g, const Ticket& t);

  // Deactivation: hides the skip button (classes with one); false while a container view covers
  // the puzzle (state kept). Otherwise starts a new visit and returns true: the class resets.
  bool deactivate(Global* g);
  // Starts a new visit without the skip and container test (click locks reset every time).
  void new_visit() { ++visit_; }

 private:
  FrameRules rules_;
  int view_ = 0;
  NodeRef spot_;
  unsigned visit_ = 0;
  bool solved_ = false;
  bool opened_ = false;
  unsigned gate_ticket_ = 0;  // Global::gate_closings when this success closed the gate
};

}  // namespace puzzles
}  // namespace lk
