// The sliding-piece maze: holes on a grid of row_count columns, numbered row by row, some
// blocked; pieces slide along a row or a column until the next hole is blocked, off the grid or
// taken. All 0-based here: hole n of the scene is "h" + (n + 1), piece j is "b" + (j + 1).
#pragma once

#include <cstddef>
#include <vector>

namespace lk::puzzles::grid {

struct Maze {
  int row_count = 6;
  std::vector<int> col;     // column number (1 ... row_count) of each hole, 0 = blocked
  std::vector<int> start;   // start hole of each piece
  std::vector<int> answer;  // answer hole of each piece

  int holes() const { return int(col.size()); }
  bool open(int h) const { return h >= 0 && h < holes() && col[std::size_t(h)] != 0; }
  // The hole's row number (1-based), 0 for a blocked hole.
  int row(int h) const { return open(h) ? h / row_count + 1 : 0; }
};

// The maze of a Move_Row_Col board: 7 rows of 6, one piece from hole 9 to hole 33.
const Maze& fixed_maze();

// Which piece stands in each hole (-1 none) for the pieces' holes `pos`.
std::vector<int> maze_occupancy(const Maze& m, const std::vector<int>& pos);
// Directions: 0 left, 1 right, 2 up, 3 down (the arrow buttons "btn1" ... "btn4").
int maze_step(const Maze& m, int dir);
// The first hole in direction `dir` from `from` when it is open, free and on the same row (left,
// right) or column (up, down); else -1. An arrow is offered exactly when this is not -1.
int maze_neighbour(const Maze& m, const std::vector<int>& occ, int from, int dir);
// Where a piece in `from` stops sliding in `dir`: the last free hole before a stop; -1 when it
// cannot move at all.
int maze_slide(const Maze& m, const std::vector<int>& occ, int from, int dir);
bool maze_solved(const Maze& m, const std::vector<int>& pos);

}  // namespace lk::puzzles::grid
