// Swap_Move: board nodes "b1" ... "b" + total_objects (the last how_many_empty are empty places,
// Property.id "empty") and ring buttons "btn1" ... "btn" + total_buttons. A ring button turns
// every node standing on its ring of places one place forward (0.5 s; rings 1 ... 4 of the
// class's table); the board is judged 0.5 s after the press. A piece whose place lists jump
// targets may be selected and then jump into a listed empty place (0.2 s, judged after 0.3 s).
// Any other tap is refused and drops the selection. Solved when every board node stands on its
// place in ans_arr. Place p lies where node "b" + p was recorded.
//
// The board's size, buttons, answer and move_condition are scene data here (their defaults are
// the class's fixed values: an empty board that only the skip button finishes), so a game can
// lay out a playable board. A ring button whose name does not give a ring 1 ... 4, or a ring
// naming a place without a board node, is refused with one log line; a ring place holding no
// node moves nothing. Leaving the view (not for a container view) restores the start, stops the
// moves in flight and takes input again; a test scheduled before then does nothing.
#pragma once

#include <string>
#include <vector>

#include "game/puzzles/swap/swap_board.h"

namespace lk {

class Swap_Move : public SwapBoard<Swap_Move> {
 public:
  // ---- scene data (with Skip, total_objects and move_condition)
  int how_many_empty = 0;
  int total_buttons = 0;
  std::vector<int> ans_arr{6, 8, 7, 5, 9, 11, 12, 10, 2, 3, 4, 1};

  // ---- run time
  int count1 = 0;
  int ring = 0;  // the ring of the press being played

  Swap_Move() : SwapBoard("Swap_Move", 0) {}

  static void bind(Binder<Swap_Move>& b);

  void on_first_frame() override;
  void click_fun();
  void move_fun();

  bool solved_now() { return placed_as(ans_arr); }

 private:
  // A ring turn moves no pair: only a jump leaves two pieces to settle.
  void settle_move() override {
    if (mclip1 && mclip2) swap_pieces::settle(state(), true, true);
  }
  void refuse();
  void ring_press(SceneNode& button);
};

}  // namespace lk
