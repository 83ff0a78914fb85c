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

#include <vector>

#include "game/puzzles/swap/swap_board.h"

namespace lk {

class backup_Swap_Puzzle1 : public SwapBoard<backup_Swap_Puzzle1> {
 public:
  std::vector<int> ans_arr{12, 5, 1, 4, 7, 6, 3, 11, 2, 8, 10, 9};

  backup_Swap_Puzzle1() : SwapBoard("backup_Swap_Puzzle1", 2) {}

  static void bind(Binder<backup_Swap_Puzzle1>& b);

  void on_first_frame() override;
  void click_fun();

  // Whether the position of the nodes now solves the board.
  bool solved_now() { return placed_as(ans_arr); }
};

}  // namespace lk
