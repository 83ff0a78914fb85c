// Photo tiles: a picture cut into tiles on a grid of 5 columns; any two tiles may trade places
// (or only orthogonal neighbours, when a board asks for that). 0-based: tile i ("b" + (i + 1))
// stands on slot val[i] and belongs on slot i.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace lk::puzzles::grid {

constexpr int kPhotoColumns = 5;

// The orthogonal neighbours of `slot` on a grid of `columns` x `rows`, in the order up, left,
// right, down, leaving out those off the grid or on another row.
std::vector<int> photo_neighbours(int slot, int columns, int rows);
bool photo_swap_allowed(int slot_a, int slot_b, int columns, int rows, bool neighbours_only);
int photo_placed(const std::vector<int>& val);
bool photo_solved(const std::vector<int>& val);
// Tile pairs that restore the picture when swapped in this order: the fewest possible with
// free swaps (tiles minus the cycles of the arrangement), or a route of neighbour swaps.
std::vector<std::pair<int, int>> photo_solution(std::vector<int> val, int columns, int rows, bool neighbours_only);

}  // namespace lk::puzzles::grid
