// Move_Row_Col: a maze of holes "h1" ... "h42" on a grid of 6 columns (maze_rules.h, fixed) with
// one piece "b1". Tapping a piece shows "arrow_mc" on it with only the arrows "btn1" ... "btn4"
// (left, right, up, down) whose first hole is free; an arrow slides the piece (0.5 s) to the last
// free hole in that direction, and 0.5 s later the board is tested: solved when every piece is in
// its answer hole. Solving unlocks the clue of view 4. The skip button is offered after 10 s.
//
// A slide never locks input. A new slide first finishes the one in flight (the piece is put in
// its hole at once), so two slides never fight over a piece; the frame's latch keeps a second
// passing test from solving twice. Leaving the view (not for a container view) hides the
// arrows, puts the pieces back in their start holes and stops slides in flight.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "game/puzzles/frame/PuzzleFrame.h"
#include "game/puzzles/grid/maze_rules.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class Move_Row_Col : public Behaviour {
 public:
  static constexpr float kSlideTime = 0.5f;

  // ---- scene data
  bool Skip = true;

  // ---- fixed values
  int saw_another_hint = 4;
  int seen_val = 0;
  std::string iobj_remove;
  std::string iobj_conditions;

  // ---- run time
  bool skip_val = false;
  bool move = true;
  int clip_pos = 1;
  NodeRef current_target;
  NodeRef arrow_mc;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<Move_Row_Col>& b);

  void on_first_frame() override;
  void on_activate() override;
  void on_frame() override;
  void on_deactivate() override;

  void on_clk();
  void btn_clk();
  void check_fun(puzzles::Ticket t);
  void skip_fun();
  void skip_visible();
  void open_fun(puzzles::Ticket t);

  const puzzles::grid::Maze& maze() const { return puzzles::grid::fixed_maze(); }
  const std::vector<int>& pieces() const { return pos_; }

 private:
  SceneNode* hole(int h) const;
  SceneNode* piece(int j) const;
  void sync_holes();
  void finish_slide();

  std::vector<int> pos_;  // hole of each piece, 0-based
  int sliding_ = -1;      // piece whose slide is in flight
  bool started_ = false;
  puzzles::PuzzleFrame frame_{{.cls = "Move_Row_Col", .plain_hint_false = true}};
};

}  // namespace lk
