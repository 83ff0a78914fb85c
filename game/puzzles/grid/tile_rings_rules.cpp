/*
 * Holds the ring tables and the arithmetic of the boards, without touching scene nodes. walk takes
 * the tiles' slots and one ring and returns the new slots with the list of moves, leaving its
 * input unchanged. The two placed functions count how many tiles of such an arrangement stand
 * where they belong. The tables are built on first use and then shared by reference.
 */
#include "game/puzzles/grid/tile_rings_rules.h"

#include <algorithm>

namespace lk::puzzles::grid {

Walk walk(const std::vector<int>& val, const Ring& ring) {
  Walk w{val, {}, false};
  const std::size_t n = ring.size();
  // Without this mark, a tile just sent to the next place could be found there again and carried
  // further in the same turn.
  std::vector<bool> moved(val.size(), false);
  for (std::size_t k = 0; k < n; ++k) {
    const int at = ring.places[k];
    int tile = -1;
    for (std::size_t i = 0; i < w.val.size(); ++i)
      if (w.val[i] == at && !moved[i]) {
        tile = int(i);
        break;
      }
    // From the start placement, the ring 4, 12, 16, 8 sends tile 4 to slot 12 and tile 12 to slot
    // 16. Slot 16 held no tile, so the walk ends there, tile 8 stays and complete is false. Tiles
    // that began on distinct slots still stand on distinct slots.
    if (tile < 0) return w;
    const int to = ring.places[(k + 1) % n];
    w.val[size_t(tile)] = to;
    moved[size_t(tile)] = true;
    w.moves.push_back({tile, at, to});
  }
  // An empty ring skips the loop and counts as not complete.
  w.complete = n > 0;
  return w;
}

namespace {

std::vector<Ring> rings_of(std::initializer_list<std::initializer_list<int>> rows) {
  std::vector<Ring> out;
  for (auto row : rows) out.push_back(Ring::from_closed_one_based(row));
  return out;
}

bool in(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

}  // namespace

// Each row repeats its first slot to close the ring, so the first one has five places: 13, 14, 8,
// 3 and 11.
const std::vector<Ring>& hex_rings() {
  static const std::vector<Ring> rings = rings_of({
      {13, 14, 8, 3, 11, 13},
      {7, 11, 3, 5, 9, 15, 7},
      {11, 1, 4, 6, 5, 2, 11},
      {1, 8, 16, 10, 6, 3, 1},
      {2, 3, 6, 18, 17, 9, 2},
      {3, 4, 10, 19, 18, 5, 3},
      {12, 11, 2, 15, 12},
      {14, 1, 4, 16, 14},
      {15, 2, 5, 17, 15},
      {19, 6, 4, 16, 19},
      {12, 13, 1, 3, 2, 7, 12},
      {7, 11, 13, 7},
      {12, 11, 1, 14, 12},
      {13, 1, 8, 13},
      {7, 2, 9, 7},
      {10, 4, 8, 10},
      {9, 5, 18, 9},
      {17, 5, 6, 19, 17},
      {18, 6, 10, 18},
  });
  return rings;
}

// Within a group any order counts, so tile 0 may stand on slot 5. The start placement already
// scores 5: tiles 0, 1, 3, 4 and 5 are on inner slots, while tile 2 is on the centre.
int hex_placed(const std::vector<int>& val) {
  int count = 0;
  for (std::size_t j = 0; j < val.size() && j < 11; ++j) {
    const int v = val[j];
    if (j <= 5 ? in(v, {0, 1, 3, 4, 5, 10}) : j <= 9 ? in(v, {12, 14, 15, 17}) : v == 2) ++count;
  }
  return count;
}

// Rings 9 to 12 are the same cycle with different starting places, as are 13 to 16. A full turn
// gives the same result for each, but a walk cut short does not: with slot 11 empty, ring 9 moves
// two tiles and ring 12 moves three.
const std::vector<Ring>& button_rings() {
  static const std::vector<Ring> rings = rings_of({
      {7, 8, 9, 12, 11, 10, 7},
      {10, 13, 6, 14, 10},
      {15, 11, 3, 7, 15},
      {4, 12, 16, 8, 4},
      {2, 14, 2},
      {13, 7, 13},
      {11, 8, 11},
      {8, 5, 6, 7, 8},
      {9, 10, 11, 12, 9},
      {10, 11, 12, 9, 10},
      {11, 12, 9, 10, 11},
      {12, 9, 10, 11, 12},
      {13, 14, 15, 16, 13},
      {14, 15, 16, 13, 14},
      {15, 16, 13, 14, 15},
      {16, 13, 14, 15, 16},
  });
  return rings;
}

const std::vector<int>& button_answer() {
  static const std::vector<int> ans = [] {
    std::vector<int> a;
    for (int s : {10, 14, 13, 6, 4, 12, 8, 16, 15, 7, 3, 11, 2, 9, 5, 1}) a.push_back(s - 1);
    return a;
  }();
  return ans;
}

// Each tile has exactly one right slot here: tile 1 counts only on slot 10, which is val 9. The
// shorter list ends the loop, so 12 tiles use the first 12 answers.
int button_placed(const std::vector<int>& val) {
  int count = 0;
  const std::vector<int>& ans = button_answer();
  for (std::size_t i = 0; i < val.size() && i < ans.size(); ++i)
    if (val[i] == ans[i]) ++count;
  return count;
}

// A negative count is treated as zero and gives an empty list; 3 gives 0, 1, 2.
std::vector<int> home(int tiles) {
  std::vector<int> v(size_t(std::max(tiles, 0)));
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = int(i);
  return v;
}

}  // namespace lk::puzzles::grid
