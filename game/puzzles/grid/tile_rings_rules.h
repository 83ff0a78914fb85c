// Tile-ring boards: tiles stand on numbered slots and a ring of slots turns one step at a time.
// Everything here is 0-based: tile i (scene node "b" + (i + 1)) stands on slot val[i]; ring k is
// the ring the game numbers k + 1. The tables are written in the game's own 1-based closed form
// and converted once.
//
// The walk: for each ring place in turning order, the first tile (lowest number) standing on it
// that has not moved in this turn moves on to the next place. A place that holds no such tile
// ends the walk there: the tiles already sent stay sent and the rest of the ring stays put.
#pragma once

#include <cstddef>
#include <vector>

#include "game/puzzles/rules/ring.h"

namespace lk::puzzles::grid {

using rules::Ring;

// One tile sent along a ring.
struct TileMove {
  int tile = 0;
  int from = 0;
  int to = 0;
};

struct Walk {
  std::vector<int> val;         // the tiles' slots after the walk
  std::vector<TileMove> moves;  // in walking order
  bool complete = false;        // every ring place was walked
};

Walk walk(const std::vector<int>& val, const Ring& ring);

// The hexagonal board of 19 slots (move_puzzle3): ring s turns when the tile on slot s is tapped.
constexpr int kHexSlots = 19;
const std::vector<Ring>& hex_rings();
// Tiles counted as placed: tiles 0 ... 5 on the inner ring (slots 0, 1, 3, 4, 5, 10), tiles
// 6 ... 9 on slots 12, 14, 15, 17, tile 10 on the centre slot 2. Solved when all 11 count.
int hex_placed(const std::vector<int>& val);
constexpr int kHexNeeded = 11;

// The button board (move_puzzle1): button k + 1 turns ring k; slots 0 ... 15, 12 tiles.
constexpr int kButtonSlots = 16;
const std::vector<Ring>& button_rings();
// Tile i belongs on slot button_answer()[i] (16 entries; the board reads the first total).
const std::vector<int>& button_answer();
int button_placed(const std::vector<int>& val);

// The start placement: tile i on slot i.
std::vector<int> home(int tiles);

}  // namespace lk::puzzles::grid
