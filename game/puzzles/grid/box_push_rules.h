// Box pushing on a square grid built from level codes, read row by row with row_count codes to
// a row. Cells and boxes are 0-based here (cell n of the scene is "b" + (n + 1)).
//
// Codes: 0 floor, 1 wall, 2 box, 3 player start, 5 target, 6 box on a target; any other code
// blocks like a wall without showing one. A cell's occupancy mark: 0 free, 1 wall, 2 or 6 box,
// 3 the player (after a move), other codes as given.
#pragma once

#include <cstddef>
#include <vector>

namespace lk::puzzles::grid {

struct BoxBoard {
  int row_count = 8;
  std::vector<int> pro;       // occupancy per cell
  std::vector<bool> fit;      // target cell
  std::vector<int> have_box;  // box number + 1 standing on the cell, 0 none
  std::vector<int> box;       // cell of each box
  int man = -1;               // the player's cell, -1 when the level has no start

  int cells() const { return int(pro.size()); }
  int row(int cell) const { return cell / row_count; }
  int col(int cell) const { return cell % row_count; }
  bool box_on_target(int b) const { return fit[std::size_t(box[std::size_t(b)])]; }
  int boxes_placed() const;
  bool solved() const { return boxes_placed() >= int(box.size()); }
};

// The level a Sukoban_Auto1 board uses unless the scene gives another: five rows of eight.
const std::vector<int>& fixed_box_level();

// Builds the board; nullopt-like failure (row_count < 1) gives an empty board.
BoxBoard build_box_board(const std::vector<int>& codes, int row_count);
// Directions: 0 left, 1 right, 2 up, 3 down (the arrow buttons "btn1" ... "btn4").
int box_step(const BoxBoard& b, int dir);

struct Press {
  enum Kind { Nothing, Step, Push } kind = Nothing;
  int man_from = -1, man_to = -1;
  int box = -1, box_to = -1;  // for a push
};

// One press of an arrow: a step onto a free cell, or a push of a box onto the free cell behind
// it, never across a row's end, off the grid, into a wall or into another box. Updates `b`.
Press box_press(BoxBoard& b, int dir);

}  // namespace lk::puzzles::grid
