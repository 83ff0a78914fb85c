// Count_Equal_Swap: nine tiles "b1" ... "b9" (tile k shows the number k) on a 3 x 3 grid of
// places numbered row by row. Tap a tile, then an orthogonal neighbour: the two trade places
// (0.2 s) and 0.3 s after the tap the board is judged: solved when every row and every column
// sums to 15 (the diagonals do not count). A tile that is not a neighbour is refused and drops
// the selection. The skip button is offered after 10 s.
//
// Leaving the view (not for a container view) puts every node back on its own place, stops the
// moves in flight and takes input again; a test scheduled before then does nothing.
#pragma once

#include <vector>

#include "game/puzzles/swap/swap_board.h"

namespace lk {

class Count_Equal_Swap : public SwapBoard<Count_Equal_Swap> {
 public:
  std::vector<int> cnt_arr;  // tile number by place, made afresh by each test

  Count_Equal_Swap() : SwapBoard("Count_Equal_Swap", 9) {}

  static void bind(Binder<Count_Equal_Swap>& b);

  void on_first_frame() override;
  void click_fun();

  // Whether the position of the nodes now solves the board.
  bool solved_now();
};

}  // namespace lk
