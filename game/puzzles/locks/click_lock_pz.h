// click_lock_pz: a grid of switches "b1" ... "b" + total_objects (each with a "glow" child shown
// while on) and indicator lights "light" + i. Each tap toggles a switch; when the switches show a
// pattern of ans_arr that has not been found yet (in the listed order unless solve_any_order),
// its light comes on and the grid clears 0.5 s later. When patterns 1 ... total_lights are all
// found, the lock is solved and the view closes at once. Patterns count only once the view's clue
// has been seen, unless self_puzzle.
//
// Found patterns belong to the lock (solve_arr, indices 1 ... 15, kept for the run, not saved), so
// locks with the same number of lights never open each other; a pattern number beyond 15 is
// refused with an error line. A new game (the lock's view unsolved again after it was solved)
// clears them and their lights. The switches clear on every deactivation, also under a container
// view. A check left pending by a closed view still records the solution when all lights are lit.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/puzzles/frame/PuzzleFrame.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class click_lock_pz : public Behaviour {
 public:
  static constexpr int kPatterns = 15;

  // ---- scene data
  int total_objects = 9;
  int total_lights = 2;
  std::vector<std::string> ans_arr;
  bool solve_any_order = false;
  bool self_puzzle = false;
  int saw_another_hint = 0;
  std::string iobj_remove;
  std::string iobj_conditions;

  // ---- run time
  bool move = true;
  NodeRef current_target;

  // Pattern i found (index 0 unused).
  std::array<bool, kPatterns + 1> solve_arr{};

  // ---- class-wide
  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<click_lock_pz>& b);

  void on_first_frame() override;
  void on_activate() override;
  void on_frame() override;
  void on_deactivate() override;

  void click_fun();
  void check_fun(puzzles::Ticket t);
  void reset_fun();
  void open_fun(puzzles::Ticket t);

  // The switches' states as a pattern text ("1,0,0,...,").
  std::string pattern_text() const;

 private:
  int found_lights() const;

  puzzles::PuzzleFrame frame_{{.cls = "click_lock_pz", .test_panel = false, .has_skip = false}};
  std::vector<NodeRef> switches_;
};

}  // namespace lk
