/*
 * Works out moves, counts and solved tests from plain values, without touching a node. Positions
 * come in as arguments and changed ones go out as new values, so a caller can try a move and still
 * hold the old board. Scene texts enter through read_all_in_one, which collects problems and
 * carries on. The AllInOne it returns answers may_trade and feeds count_all_in_one, whose count
 * all_in_one_solved compares with required(). Tables and jump lists are built on first use and
 * handed out by reference.
 */
#include "game/puzzles/swap/swap_rules.h"

#include <algorithm>
#include <bit>

#include "game/core/parse.h"

namespace lk::puzzles::swap {

namespace {

// A lasting object, since neighbours returns it by reference.
const std::vector<int> kNone;

// Cell 1 gets three jumps: to 3 over 2, to 15 over 8 and to 17 over 9. Cell 25 in the middle gets
// all eight.
std::vector<std::vector<Jump>> build_peg_jumps() {
  std::vector<std::vector<Jump>> out(kPegCells + 1);
  for (int n = 1; n <= kPegCells; ++n) {
    const int r = (n - 1) / 7, c = (n - 1) % 7;
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) {
        if (dr == 0 && dc == 0) continue;
        const int tr = r + 2 * dr, tc = c + 2 * dc;
        // Testing the landing cell is enough, because the cell jumped over lies between two cells
        // of the grid.
        if (tr < 0 || tr > 6 || tc < 0 || tc > 6) continue;
        out[size_t(n)].push_back({tr * 7 + tc + 1, (r + dr) * 7 + (c + dc) + 1});
      }
  }
  return out;
}

}  // namespace

const std::vector<int>& neighbours(const Table& t, int place) {
  if (place < 1 || size_t(place) >= t.size()) return kNone;
  return t[size_t(place)];
}

bool listed(const Table& t, int from, int to) {
  const std::vector<int>& n = neighbours(t, from);
  return std::find(n.begin(), n.end(), to) != n.end();
}

const std::vector<Jump>& peg_jumps(int cell) {
  static const std::vector<std::vector<Jump>> jumps = build_peg_jumps();
  static const std::vector<Jump> none;
  if (cell < 1 || cell > kPegCells) return none;
  return jumps[size_t(cell)];
}

// The range is tested before the shift, as shifting a 64-bit value by a negative amount or by 64
// and more is undefined.
bool has_cell(CellMask m, int cell) { return cell >= 1 && cell <= 64 && ((m >> (cell - 1)) & 1u) != 0; }

CellMask with_cell(CellMask m, int cell, bool on) {
  if (cell < 1 || cell > 64) return m;
  // The 1 must be a CellMask: as a plain int it could not be shifted far enough for the higher
  // cells.
  const CellMask bit = CellMask(1) << (cell - 1);
  return on ? (m | bit) : (m & ~bit);
}

std::optional<PegBoard> peg_jump(const PegBoard& b, int from, int to) {
  if (!has_cell(b.pegs, from)) return std::nullopt;
  for (const Jump& j : peg_jumps(from)) {
    // A target occurs once in a cell's list, so the first match settles the answer, refusal
    // included.
    if (j.target != to) continue;
    if (!has_cell(b.cells, to) || has_cell(b.pegs, to) || !has_cell(b.pegs, j.over)) return std::nullopt;
    PegBoard out = b;
    // A jump from 1 to 3 clears 1 and 2 and fills 3, so each jump takes exactly one peg off the
    // board.
    out.pegs = with_cell(with_cell(with_cell(out.pegs, from, false), j.over, false), to, true);
    return out;
  }
  return std::nullopt;
}

int peg_count(const PegBoard& b) { return std::popcount(b.pegs & b.cells); }

PegBoard peg_start(int cells, const std::vector<int>& empty) {
  PegBoard b;
  for (int n = 1; n <= std::min(cells, kPegCells); ++n) b.cells = with_cell(b.cells, n, true);
  b.pegs = b.cells;
  for (int k : empty) b.pegs = with_cell(b.pegs, k, false);
  b.pegs &= b.cells;
  return b;
}

// Direction matters: 7 lists 1, but 1 lists only 2, so a piece on 7 may be traded with one on 1
// only when it is selected first.
const Table& swap_puzzle1_table() {
  static const Table t = {{},      {2},    {1},       {9, 4, 7}, {3, 5, 11}, {4, 6, 7, 12}, {5, 10, 8}, {1, 3, 5, 10},
                          {12, 6}, {1, 3}, {2, 6, 7}, {4, 12},   {8, 5, 11}, {4, 5, 6},     {4, 5, 6},  {4, 5, 6}};
  return t;
}

const Table& count_equal_table() {
  static const Table t = {{}, {2, 4}, {3, 5, 1}, {2, 6}, {1, 7, 5}, {2, 4, 6, 8}, {3, 5, 9}, {4, 8}, {7, 5, 9}, {8, 6}};
  return t;
}

// Places 1 ... 4 list only each other, while 11 lists 4 and 17 lists 1, so those two links have no
// way back.
const Table& swap_empty_table() {
  static const Table t = {{},          {2, 3, 4}, {1, 3, 4},   {2, 1, 4},   {1, 2, 3},   {7},      {16, 10},
                          {5, 8},      {14, 7},   {10},        {9, 6},      {4, 12},     {11, 18}, {18, 14},
                          {13, 15, 8}, {14, 16},  {15, 17, 6}, {1, 16, 18}, {12, 13, 17}};
  return t;
}

// The jumps 2 - 8 and 6 - 12 work both ways; 13, 14 and 15 lead to 4, 5 and 6, and no place leads
// to them.
const Table& swap_move_jumps() {
  static const Table t = {{}, {}, {8}, {}, {}, {}, {12}, {}, {2}, {}, {}, {}, {6}, {4, 5, 6}, {4, 5, 6}, {4, 5, 6}};
  return t;
}

// The fourth ring shares 3 and 4 with the first and 9 and 10 with the third, so it carries pieces
// between them. The second shares no place with the others and is reached by the jumps of
// swap_move_jumps.
const std::vector<rules::Ring>& swap_move_rings() {
  static const std::vector<rules::Ring> r = {
      rules::Ring{},
      rules::Ring::from_closed_one_based({1, 2, 3, 4, 1}),
      rules::Ring::from_closed_one_based({5, 6, 7, 8, 5}),
      rules::Ring::from_closed_one_based({9, 10, 11, 12, 9}),
      rules::Ring::from_closed_one_based({3, 4, 10, 9, 3}),
  };
  return r;
}

int count_placed(const Vals& vals, const std::vector<int>& answer) {
  int n = 0;
  for (size_t k = 0; k < vals.size() && k < answer.size(); ++k)
    if (vals[k] == answer[k]) ++n;
  return n;
}

bool magic_slots_solved(const std::vector<int>& slot) {
  if (slot.size() < 10) return false;
  // i = 0 tests the row 1, 2, 3 and the column 1, 4, 7; i = 2 tests the row 7, 8, 9 and the column
  // 3, 6, 9.
  for (size_t i = 0; i < 3; ++i) {
    if (slot[3 * i + 1] + slot[3 * i + 2] + slot[3 * i + 3] != 15) return false;
    if (slot[i + 1] + slot[i + 4] + slot[i + 7] != 15) return false;
  }
  return true;
}

bool magic_solved(const Vals& vals) {
  if (vals.size() != 9) return false;
  // Turns the list round from place by tile to tile by place: vals[0] = 5 becomes slot[5] = 1.
  std::vector<int> slot(10, 0);
  for (size_t k = 0; k < 9; ++k) {
    // Tile numbers start at 1, so a slot that is not 0 is already taken and two tiles claim the
    // same place.
    if (vals[k] < 1 || vals[k] > 9 || slot[size_t(vals[k])] != 0) return false;
    slot[size_t(vals[k])] = int(k) + 1;
  }
  return magic_slots_solved(slot);
}

// Reads the old list and writes a copy, so a node moves one step only. On the ring 1, 2, 3, 4 a
// node on place 4 goes to place 1.
Vals ring_move(const Vals& vals, const rules::Ring& ring) {
  Vals out = vals;
  for (size_t k = 0; k < vals.size(); ++k)
    if (std::optional<int> next = ring.next(vals[k] - 1)) out[k] = *next + 1;
  return out;
}

std::vector<int> read_numbers(std::string_view text, const std::string& field, int places, bool places_only,
                              std::vector<TextProblem>& problems) {
  std::vector<int> out;
  for (std::string_view piece : split_text(text, ',')) {
    const IntParse p = parse_int(piece);
    if (!p.ok()) {
      problems.push_back({field, "\"" + std::string(piece) + "\" is not a number (" + parse_error_text(p.error) + ")"});
      continue;
    }
    // With 9 places, "2,12,4" gives 2 and 4 and reports 12; with places_only off, 12 is kept.
    if (places_only && (p.value < 1 || p.value > places)) {
      problems.push_back({field, "place " + std::to_string(p.value) + " is not one of the board's places 1 ... " +
                                     std::to_string(places)});
      continue;
    }
    out.push_back(p.value);
  }
  return out;
}

int AllInOne::judged() const {
  if (check_value_only > 0) return std::min(check_value_only, places);
  return std::max(0, places - std::max(0, how_many_empty));
}

// With 9 places and 2 empty there are 7 pieces: check_value_only 5 requires 5, while 8 is cut to
// 7. With no pieces left, check_value_only itself is required.
int AllInOne::required() const {
  const int pieces = places - std::max(0, how_many_empty);
  int r = pieces;
  if (check_value_only > 0) r = pieces > 0 ? std::min(pieces, check_value_only) : check_value_only;
  return r;
}

bool AllInOne::is_piece(int node) const { return node >= 1 && node <= places - std::max(0, how_many_empty); }

// a and b are node numbers, but the path test looks up the places they stand on now. The order of
// the two counts: the piece comes first and the empty place second.
bool AllInOne::may_trade(const Vals& vals, int a, int b) const {
  if (a == b || a < 1 || b < 1 || size_t(a) > vals.size() || size_t(b) > vals.size()) return false;
  switch (mode()) {
    case 0:
      break;
    case 1:
      if (b != places || a == places) return false;
      break;
    default:
      if (!is_piece(a) || is_piece(b)) return false;
  }
  return !path_available || listed(paths, vals[size_t(a - 1)], vals[size_t(b - 1)]);
}

AllInOne read_all_in_one(const std::vector<std::string>& path_arr, std::string_view answer, int how_many_empty,
                         int check_value_only, bool path_available, std::vector<TextProblem>& problems) {
  AllInOne b;
  b.how_many_empty = how_many_empty;
  b.check_value_only = check_value_only;
  b.path_available = path_available;
  b.places = int(path_arr.size());
  if (b.places > kMaxAllInOnePlaces) {
    problems.push_back({"path_arr", std::to_string(b.places) + " places; a board holds at most " +
                                        std::to_string(kMaxAllInOnePlaces) + " (the rest are left out)"});
    b.places = kMaxAllInOnePlaces;
  }
  // One list more than there are places, so that path_arr[0] lands in paths[1] and entry 0 stays
  // unused.
  b.paths.assign(size_t(b.places) + 1, {});
  if (path_available)
    for (int p = 1; p <= b.places; ++p) {
      const std::string field = "path_arr[" + std::to_string(p - 1) + "]";
      if (trim_ascii(path_arr[size_t(p - 1)]).empty()) {
        problems.push_back({field, "is empty (each place needs at least one neighbour)"});
        continue;
      }
      b.paths[size_t(p)] = read_numbers(path_arr[size_t(p - 1)], field, b.places, true, problems);
      if (b.paths[size_t(p)].empty()) problems.push_back({field, "lists no neighbour"});
    }
  std::string_view a = trim_ascii(answer);
  // Dropped so that the text after the last comma is not read as one more entry.
  if (!a.empty() && a.back() == ',') a.remove_suffix(1);
  if (!a.empty()) b.answer = read_numbers(a, "answer", b.places, false, problems);
  // Blank ids put no node in a group of equal looks until they are filled in.
  b.ids.assign(size_t(b.places), std::string());
  return b;
}

PlacedCount count_all_in_one(const AllInOne& b, const Vals& vals) {
  PlacedCount out;
  // Without an answer nothing counts, not even nodes whose id is "no".
  if (b.answer.empty()) return out;
  const int v = std::min<int>(b.judged(), int(vals.size()));
  auto id_of = [&](int k) -> const std::string& {
    static const std::string none;
    return size_t(k - 1) < b.ids.size() ? b.ids[size_t(k - 1)] : none;
  };
  for (int k = 1; k <= v; ++k) {
    const std::string& id = id_of(k);
    if (id == "no") {
      ++out.count;
      continue;
    }
    // A short answer: the missing entries count as not placed.
    if (size_t(k - 1) >= b.answer.size()) continue;
    const int want = b.answer[size_t(k - 1)];
    if (vals[size_t(k - 1)] == want) {
      ++out.count;
      out.glowing.push_back(k);
      continue;
    }
    // Nodes with the same id can stand in for each other: if b1 and b2 share one, answer {1, 2}
    // and vals {2, 1} count 2. The node that glows is the one found on the place, not node k.
    if (id.empty() || id == "0") continue;
    for (int j = 1; j <= v; ++j)
      if (id_of(j) == id && vals[size_t(j - 1)] == want) {
        ++out.count;
        out.glowing.push_back(j);
        break;
      }
  }
  return out;
}

// The first test keeps a board that requires nothing from being solved by a count of 0.
bool all_in_one_solved(const AllInOne& b, int count) { return b.required() > 0 && count >= b.required(); }

Vals start_vals(int n) {
  Vals v(size_t(std::max(0, n)));
  for (size_t k = 0; k < v.size(); ++k) v[k] = int(k) + 1;
  return v;
}

}  // namespace lk::puzzles::swap
