/*
 * Builds, searches and turns cycles of board places; a turn works on a copy and leaves the
 * caller's board as it was.
 */
#include "game/puzzles/rules/ring.h"

#include <algorithm>

namespace lk::puzzles::rules {

bool Ring::contains(int place) const { return std::find(places.begin(), places.end(), place) != places.end(); }

std::optional<int> Ring::next(int place) const {
  auto it = std::find(places.begin(), places.end(), place);
  if (it == places.end()) return std::nullopt;
  ++it;
  // In the ring 12, 13, 7 the place after 7 is 12 again.
  return it == places.end() ? places.front() : *it;
}

Ring Ring::from_closed_one_based(const std::vector<int>& table) {
  Ring r;
  std::size_t n = table.size();
  // {13, 14, 8, 13} drops its last entry and gives 12, 13, 7; a table with a single entry keeps
  // it.
  if (n >= 2 && table.front() == table.back()) --n;
  r.places.reserve(n);
  for (std::size_t i = 0; i < n; ++i) r.places.push_back(table[i] - 1);
  return r;
}

Ring Ring::from_closed_one_based(std::initializer_list<int> table) {
  return from_closed_one_based(std::vector<int>(table));
}

Placement turn(const Placement& board, const Ring& ring) {
  const int size = static_cast<int>(board.size());
  for (int p : ring.places)
    if (p < 0 || p >= size) return board;
  Placement out = board;
  const std::size_t n = ring.places.size();
  // Reading from `board` while writing to `out` keeps contents from being overwritten before they
  // are moved. An empty ring skips the loop, so % n never divides by zero.
  for (std::size_t i = 0; i < n; ++i) out[ring.places[(i + 1) % n]] = board[ring.places[i]];
  return out;
}

}  // namespace lk::puzzles::rules
