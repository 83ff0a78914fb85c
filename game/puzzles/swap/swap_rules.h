// Rules of the swap and jump boards as plain data and pure functions, shared by the behaviours,
// their tests and the scene check's solver.
//
// Numbering follows the boards' own tables: cells and places are 1-based, entry 0 of every
// table is unused. A board position is a Vals list: vals[k - 1] is the place where node "b" + k
// stands now (what the nodes' Property.val hold). Every function is total: an out-of-range
// place, cell or node is treated as absent, never indexed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/puzzles/rules/ring.h"

namespace lk::puzzles::swap {

using Vals = std::vector<int>;
// Neighbour lists by place: table[p] lists the places a piece on place p may move to or trade
// with. table[0] is unused; a place beyond the table has no neighbours.
using Table = std::vector<std::vector<int>>;

const std::vector<int>& neighbours(const Table& t, int place);
bool listed(const Table& t, int from, int to);

// ---- Peg jump: 49 cells on a 7 x 7 grid, cell n in row (n - 1) / 7, column (n - 1) % 7.
constexpr int kPegCells = 49;
struct Jump {
  int target = 0;
  int over = 0;
};
// The jumps from a cell: two cells away in one of eight directions, over the cell between.
// Empty for a cell outside 1 ... 49.
const std::vector<Jump>& peg_jumps(int cell);
// Pegs by cell: bit n - 1 set = cell n. `cells` marks the cells that exist (have a node);
// a missing cell is neither a peg nor a hole, so no jump lands on or passes over it.
using CellMask = std::uint64_t;
struct PegBoard {
  CellMask cells = 0;
  CellMask pegs = 0;
  bool operator==(const PegBoard&) const = default;
};
bool has_cell(CellMask m, int cell);
CellMask with_cell(CellMask m, int cell, bool on);
// The board after a jump from `from` to `to`; nullopt when the jump is not legal (no peg on
// `from`, `to` not listed, missing or not empty, no peg in between).
std::optional<PegBoard> peg_jump(const PegBoard& b, int from, int to);
int peg_count(const PegBoard& b);
inline bool peg_solved(const PegBoard& b) { return peg_count(b) == 1; }
// The start position: cells 1 ... cells, all pegs except the listed ones (entries outside the
// board are ignored).
PegBoard peg_start(int cells, const std::vector<int>& empty);

// ---- The fixed neighbour tables of the swap boards.
const Table& swap_puzzle1_table();  // backup_Swap_Puzzle1, places 1 ... 15, partly one-way
const Table& count_equal_table();   // Count_Equal_Swap, the 3 x 3 grid's orthogonal neighbours
const Table& swap_empty_table();    // backup_swap_empty1, places 1 ... 18, partly one-way
const Table& swap_move_jumps();     // Swap_Move: the empty places a piece may jump into
// Swap_Move's rings 1 ... 4 (index 0 unused), 0-based places inside.
const std::vector<rules::Ring>& swap_move_rings();

// The nodes standing on their answer places: node k counts when vals[k - 1] == answer[k - 1];
// nodes beyond the answer never count.
int count_placed(const Vals& vals, const std::vector<int>& answer);
// Count_Equal_Swap: tile k (numbered k) stands on place vals[k - 1]; solved when every row and
// every column of the 3 x 3 grid sums to 15 (diagonals are not tested). A board that is not
// exactly nine tiles on places 1 ... 9 is never solved.
bool magic_solved(const Vals& vals);
// The same test on the tile numbers by place: slot[p] for p = 1 ... 9 (slot[0] unused).
bool magic_slots_solved(const std::vector<int>& slot);

// Swap_Move's ring move over the board nodes: every node standing on a ring place moves one
// place forward along the ring. A ring place that holds no node moves nothing.
Vals ring_move(const Vals& vals, const rules::Ring& ring);

// ---- All-in-one board: texts of the scene read into a board.
struct TextProblem {
  std::string field;    // "path_arr[3]" or "answer"
  std::string message;  // what is wrong
};
// Reads "2,4" style lists. Pieces that are not numbers, or (for neighbours) not a place
// 1 ... places, are skipped and reported; the rest is kept.
std::vector<int> read_numbers(std::string_view text, const std::string& field, int places, bool places_only,
                              std::vector<TextProblem>& problems);

constexpr int kMaxAllInOnePlaces = 79;

struct AllInOne {
  Table paths;                   // paths[p] for p = 1 ... N
  std::vector<int> answer;       // answer[k - 1]: the place node k must reach
  std::vector<std::string> ids;  // ids[k - 1]: Property.id of node k ("no", "", "0" or a look)
  int places = 0;                // N
  int how_many_empty = 0;
  int check_value_only = 0;
  bool path_available = true;

  int mode() const { return how_many_empty <= 0 ? 0 : how_many_empty == 1 ? 1 : 2; }
  // The nodes judged: check_value_only when set, else the pieces.
  int judged() const;
  // The count that solves the board; 0 or less never solves.
  int required() const;
  bool is_piece(int node) const;  // modes 1 and 2+: nodes b1 ... b(N - empty)
  // Whether the node `a` may trade with `b` in this mode: mode 0 any two nodes, mode 1 a piece
  // with the empty place bN, mode 2+ a piece with an empty place; listed from a's place unless
  // path_available is off.
  bool may_trade(const Vals& vals, int a, int b) const;
};

// Reads path_arr and answer (one trailing "," allowed). More than 79 places, neighbours beyond
// the places and bad pieces are reported and left out.
AllInOne read_all_in_one(const std::vector<std::string>& path_arr, std::string_view answer, int how_many_empty,
                         int check_value_only, bool path_available, std::vector<TextProblem>& problems);

struct PlacedCount {
  int count = 0;
  std::vector<int> glowing;  // nodes whose "glow" shows (the one standing on each counted place)
};
// The all-in-one count over nodes 1 ... judged: node k is placed when its id is "no", when it
// stands on answer[k - 1], or when a node j with the same id (not "" or "0") stands there.
PlacedCount count_all_in_one(const AllInOne& b, const Vals& vals);
bool all_in_one_solved(const AllInOne& b, int count);

// The start position of a board of n nodes: node k on place k.
Vals start_vals(int n);

}  // namespace lk::puzzles::swap
