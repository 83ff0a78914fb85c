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

#include "game/puzzles/swap/swap_board.h"

namespace lk {

class backup_swap_empty1 : public SwapBoard<backup_swap_empty1> {
 public:
  std::vector<int> ans_arr = std::vector<int>(20, 0);
  SequenceRef swap_Sequence;

  backup_swap_empty1() : SwapBoard("backup_swap_empty1", 4) {}

  static void bind(Binder<backup_swap_empty1>& b);

  void on_first_frame() override;
  void click_fun();
  void move_enab_fun(puzzles::Ticket t);

  bool solved_now() { return placed_as(ans_arr, "ans..."); }

 private:
  void settle_move() override { swap_pieces::settle(state(), false, true); }
  void stop_moves() override { swap_Sequence.kill(); }
  void select(SceneNode& piece, Property& p);
};

}  // namespace lk
