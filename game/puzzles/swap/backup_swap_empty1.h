// backup_swap_empty1: two movable pieces ("b1", "b2", Property.pro 1) and empty places (the other
// nodes, pro 0) on places 1 ... 18 of a fixed, partly one-way graph. Tap a piece to select it,
// then an empty place listed for its place: the piece pops and moves there (0.4 s), the place
// node takes the piece's old place, and 0.5 s after the tap the board is judged; the piece stays
// selected for its next move. A place that is not listed is refused (input off for 0.5 s, the
// selection stays). Solved when every node stands on its place in ans_arr; with the class's fixed
// answer (all 0) only the skip button (after 10 s) finishes it, which the scene check reports.
//
// The selection pulse pauses during the pop and starts again from the recorded scale. Leaving
// the view (not for a container view) restores the start, stops the moves in flight and takes
// input again; a test or input release scheduled before then does nothing.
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

class backup_swap_empty1 : public Behaviour {
 public:
  // ---- scene data
  bool Skip = true;

  // ---- fixed values
  int total_objects = 4;
  std::vector<int> ans_arr = std::vector<int>(20, 0);
  bool move_condition = true;
  int seen_val = 0;
  int saw_another_hint = 0;
  std::string iobj_remove;
  std::string iobj_conditions;

  // ---- run time
  bool move = true;
  bool skip_val = false;
  NodeRef current_target;
  NodeRef mclip1, mclip2;
  Vec3 temp_pos1{}, temp_pos2{};
  SequenceRef scale_Sequence, swap_Sequence;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<backup_swap_empty1>& b);

  void on_first_frame() override;
  void on_activate() override;
  void on_frame() override;
  void on_deactivate() override;

  void click_fun();
  void move_enab_fun(puzzles::Ticket t);
  void check_fun(puzzles::Ticket t);
  void skip_fun();
  void skip_visible();
  void open_fun(puzzles::Ticket t);

  bool solved_now();

 private:
  swap_pieces::TwoTap state() { return {mclip1, mclip2, temp_pos1, temp_pos2, scale_Sequence}; }
  void select(SceneNode& piece, Property& p);

  puzzles::PuzzleFrame frame_{{.cls = "backup_swap_empty1"}};
};

}  // namespace lk
