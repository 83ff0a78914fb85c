// Solvers for the grid puzzles' boards, used by the scene check: a breadth-first search over the
// boards' own rule functions (game/puzzles/grid/*_rules.h), bounded in states and time, that
// finds the fewest moves from the start to a solved board.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "game/puzzles/grid/box_push_rules.h"
#include "game/puzzles/grid/maze_rules.h"

namespace lk::check {

struct SolveBounds {
  std::size_t max_states = 1'500'000;
  double max_seconds = 3.0;
};

struct GridSolve {
  enum Kind { Solvable, SkipOnly, Unsettled } kind = Unsettled;
  int moves = 0;                   // for Solvable
  std::vector<std::string> steps;  // the moves, as a player makes them ("b11", "btn7", "right", ...)
  std::size_t states = 0;          // states visited
  std::string why;                 // for SkipOnly and Unsettled
  bool any_start = false;          // moves is the most any (random) start needs

  std::string text() const;  // "solvable in 3 moves: right, right, right" / ...
};

// move_puzzle3 from every tile on its own slot; a step names the tile to tap.
GridSolve solve_hex(SolveBounds b = {});
// move_puzzle1 with the given buttons (ring numbers 1 ... 16) and `tiles` tiles on their slots.
GridSolve solve_button_rings(const std::vector<int>& buttons, int tiles, SolveBounds b = {});
GridSolve solve_box(const puzzles::grid::BoxBoard& board, SolveBounds b = {});
GridSolve solve_maze(const puzzles::grid::Maze& maze, SolveBounds b = {});
// The photo boards start from a random shuffle: the report is the most swaps any shuffle needs
// (with neighbour-only swaps, the swaps of the constructive route from the reversed photo).
GridSolve solve_photo(int tiles, int rows, bool neighbours_only);

}  // namespace lk::check
