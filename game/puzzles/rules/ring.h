// Ring: a fixed cycle of board places that turns one step at a time. Every ring-turning board
// (the tile rings and the swap-and-move board) uses this one type so both index the same way:
// places are 0-based inside, converted once where a puzzle's own table form is read.
//
// A turn moves whatever stands on places[0] to places[1], places[1] to places[2], ..., and the
// last place's content to places[0].
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <vector>

namespace lk::puzzles::rules {

struct Ring {
  std::vector<int> places;  // 0-based places in turning order, no repeated closing entry

  bool empty() const { return places.empty(); }
  std::size_t size() const { return places.size(); }
  bool contains(int place) const;
  // The place that the content of `place` moves to in one turn; nullopt when off the ring.
  std::optional<int> next(int place) const;

  // Builds a ring from a table written 1-based with the first place repeated at the end
  // ("13, 14, 8, 3, 11, 13"). A table without the closing repeat is accepted as it stands.
  static Ring from_closed_one_based(std::initializer_list<int> table);
  static Ring from_closed_one_based(const std::vector<int>& table);
};

// A board as "which content stands on which place": at[place] is a content id (or -1 for none).
using Placement = std::vector<int>;

// Turns `ring` once over `board`: the content of each ring place (an id, or -1 for nothing)
// moves to the next place. A ring naming a place outside the board is refused: the board comes
// back unchanged (callers validate rings where they read them and log there).
Placement turn(const Placement& board, const Ring& ring);

}  // namespace lk::puzzles::rules
