// backup_Swap_Puzzle1: pieces "b1" ... "b" + total_objects on places 1 ... 15 of a fixed, partly
// one-way neighbour graph. Tap a piece, then another whose place is listed for the first one's
// place: the two trade places (0.2 s) and 0.3 s after the tap the board is judged: solved when
// every node stands on its place in ans_arr. A second node that is not listed is refused and
// drops the selection. With the class's fixed values (2 pieces, answer 12, 5, ...) the board can
// be finished only through the skip button (offered after 10 s); the scene check reports it.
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

class backup_Swap_Puzzle1 : public Behaviour {
 public:
  // ---- scene data
  bool Skip = true;

  // ---- fixed values
  int total_objects = 2;
  bool move_condition = true;
  int seen_val = 0;
  int saw_another_hint = 0;
  std::string iobj_remove;
  std::string iobj_conditions;
  std::vector<int> ans_arr{12, 5, 1, 4, 7, 6, 3, 11, 2, 8, 10, 9};

  // ---- run time
  bool move = true;
  bool skip_val = false;
  NodeRef current_target;
  NodeRef mclip1, mclip2;
  Vec3 temp_pos1{}, temp_pos2{};
  SequenceRef scale_Sequence;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<backup_Swap_Puzzle1>& b);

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

  puzzles::PuzzleFrame frame_{{.cls = "backup_Swap_Puzzle1"}};
};

}  // namespace lk
