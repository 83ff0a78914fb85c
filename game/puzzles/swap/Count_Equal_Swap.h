// Count_Equal_Swap: nine tiles "b1" ... "b9" (tile k shows the number k) on a 3 x 3 grid of
// places numbered row by row. Tap a tile, then an orthogonal neighbour: the two trade places
// (0.2 s) and 0.3 s after the tap the board is judged: solved when every row and every column
// sums to 15 (the diagonals do not count). A tile that is not a neighbour is refused and drops
// the selection. The skip button is offered after 10 s.
//
// Leaving the view (not for a container view) puts every node back on its own place, stops the
// moves in flight and takes input again; a test scheduled before then does nothing.
#pragma once

#include <string>
#include <vector>

#include "game/puzzles/frame/PuzzleFrame.h"
#include "game/puzzles/swap/swap_pieces.h"
#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"
#include "host/time/tween.h"

namespace lk {

class Global;

class Count_Equal_Swap : public Behaviour {
 public:
  // ---- scene data
  bool Skip = true;

  // ---- fixed values
  int total_objects = 9;
  bool move_condition = true;
  int seen_val = 0;
  int saw_another_hint = 0;
  std::string iobj_remove;
  std::string iobj_conditions;
  std::vector<int> cnt_arr;  // tile number by place, made afresh by each test

  // ---- run time
  bool move = true;
  bool skip_val = false;
  NodeRef current_target;
  NodeRef mclip1, mclip2;
  Vec3 temp_pos1{}, temp_pos2{};
  SequenceRef scale_Sequence;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<Count_Equal_Swap>& b);

  void on_first_frame() override;
  void on_activate() override;
  void on_frame() override;
  void on_deactivate() override;

  void click_fun();
  void check_fun(puzzles::Ticket t);
  void skip_fun();
  void skip_visible();
  void open_fun(puzzles::Ticket t);

  // Whether the position of the nodes now solves the board.
  bool solved_now();

 private:
  swap_pieces::TwoTap state() { return {mclip1, mclip2, temp_pos1, temp_pos2, scale_Sequence}; }

  puzzles::PuzzleFrame frame_{{.cls = "Count_Equal_Swap"}};
};

}  // namespace lk
