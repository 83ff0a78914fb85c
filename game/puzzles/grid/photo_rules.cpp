#include "game/puzzles/grid/photo_rules.h"

#include <algorithm>
#include <cstdlib>

namespace lk::puzzles::grid {

std::vector<int> photo_neighbours(int slot, int columns, int rows) {
  std::vector<int> out;
  const int n = columns * rows;
  if (slot < 0 || slot >= n || columns < 1) return out;
  const int r = slot / columns;
  for (int q : {slot - columns, slot - 1, slot + 1, slot + columns})
    if (q >= 0 && q < n && (q == slot - columns || q == slot + columns || q / columns == r)) out.push_back(q);
  return out;
}

bool photo_swap_allowed(int a, int b, int columns, int rows, bool neighbours_only) {
  if (!neighbours_only) return true;
  const std::vector<int> nb = photo_neighbours(a, columns, rows);
  return std::find(nb.begin(), nb.end(), b) != nb.end();
}

int photo_placed(const std::vector<int>& val) {
  int n = 0;
  for (std::size_t i = 0; i < val.size(); ++i)
    if (val[i] == int(i)) ++n;
  return n;
}

bool photo_solved(const std::vector<int>& val) { return photo_placed(val) == int(val.size()); }

std::vector<std::pair<int, int>> photo_solution(std::vector<int> val, int columns, int rows, bool neighbours_only) {
  std::vector<std::pair<int, int>> out;
  const int n = int(val.size());
  std::vector<int> at(size_t(n), -1);  // slot -> tile
  for (int i = 0; i < n; ++i)
    if (val[size_t(i)] >= 0 && val[size_t(i)] < n) at[size_t(val[size_t(i)])] = i;
  auto swap_tiles = [&](int a, int b) {
    out.push_back({a, b});
    std::swap(val[size_t(a)], val[size_t(b)]);
    at[size_t(val[size_t(a)])] = a;
    at[size_t(val[size_t(b)])] = b;
  };
  for (int slot = 0; slot < n; ++slot) {
    const int tile = slot;  // tile `slot` belongs here
    if (!neighbours_only) {
      if (val[size_t(tile)] != slot) swap_tiles(tile, at[size_t(slot)]);
      continue;
    }
    // Walk the tile towards its slot through slots not yet fixed: first along the column, then
    // along the row; every earlier slot is already final and lies before `slot` in reading
    // order, so the route never disturbs it.
    while (val[size_t(tile)] != slot) {
      const int cur = val[size_t(tile)];
      const int cr = cur / columns, cc = cur % columns, tr = slot / columns, tc = slot % columns;
      int next;
      if (cr > tr && cc != tc)
        next = cur + (tc > cc ? 1 : -1);  // stay in a lower row until the column matches
      else if (cr > tr)
        next = cur - columns;
      else
        next = cur + (tc > cc ? 1 : -1);
      swap_tiles(tile, at[size_t(next)]);
    }
  }
  (void)rows;
  return out;
}

}  // namespace lk::puzzles::grid
