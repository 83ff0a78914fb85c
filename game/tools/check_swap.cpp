// Scene check rules for the swap and jump boards: each configured board is built from the scene
// data into its rules and searched breadth-first (bounded), and the result is reported at the
// puzzle's node: solvable in N moves (a note), finished only by the skip button (a warning while
// Skip is on, an error when it is off), or not settled within the bound (a warning). The
// all-in-one board's texts and counts are checked too.
#include <deque>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>

#include "game/puzzles/swap/Count_Equal_Swap.h"
#include "game/puzzles/swap/Swap_All_in_One.h"
#include "game/puzzles/swap/Swap_Move.h"
#include "game/puzzles/swap/Swap_Puzzle2.h"
#include "game/puzzles/swap/backup_Swap_Puzzle1.h"
#include "game/puzzles/swap/backup_swap_empty1.h"
#include "game/puzzles/swap/swap_rules.h"
#include "game/rooms/Property.h"
#include "game/tools/scene_check_detail.h"
#include "host/time/tween.h"

namespace lk::check {

namespace {

namespace sw = puzzles::swap;

size_t g_bound = kSwapSearchBound;  // positions searched per board

// The defaults mean "finished only by skip", which all_in_one relies on when it passes {} to
// report for a board with an empty answer. `moves` has meaning only for Solvable; the other
// results leave it 0.
struct Search {
  enum Kind { Solvable, SkipOnly, Unsettled } kind = SkipOnly;
  int moves = 0;
};

// Breadth-first search from `start` over `next` (which lists the positions one move away) for a
// position `done` accepts. Keys identify positions. The boards judge a position only after a
// move, so the start never counts by itself: a board that starts solved needs a move that leaves
// it solved (back to the start included), and one without any move is finished only by skip.
template <class State>
Search bfs(const State& start, const std::function<std::string(const State&)>& key,
           const std::function<void(const State&, std::vector<State>&)>& next,
           const std::function<bool(const State&)>& done) {
  // A position is marked when it is queued, not when it is expanded, so it enters the queue at
  // most once and loops of moves come to an end.
  std::unordered_set<std::string> seen;
  seen.reserve(1024);
  // First in, first out: depths never fall from one entry to the next, so the first accepted
  // position has the fewest moves.
  std::deque<std::pair<State, int>> queue{{start, 0}};
  const std::string start_key = key(start);
  seen.insert(start_key);
  std::vector<State> out;
  while (!queue.empty()) {
    auto [s, depth] = std::move(queue.front());
    queue.pop_front();
    out.clear();
    next(s, out);
    for (State& n : out) {
      // Tested before the position is looked at, so a full set ends the search even if this one is
      // a repeat or a solution. With a bound of 1 the start alone fills it, and the first move
      // gives Unsettled.
      if (seen.size() >= g_bound) return {Search::Unsettled, 0};
      const std::string k = key(n);
      const bool fresh = seen.insert(k).second;
      // Judged when first reached (the shortest solution is found without expanding its layer);
      // the start, seen from the outset, is judged when a move leads back to it.
      if ((fresh || k == start_key) && done(n)) return {Search::Solvable, depth + 1};
      if (fresh) queue.emplace_back(std::move(n), depth + 1);
    }
  }
  // The queue ran dry without the bound cutting in, so each reachable position was tried: this
  // result is a proof, unlike Unsettled.
  return {Search::SkipOnly, 0};
}

// Places are at most 79, so one byte each; short keys stay inside the string (no allocation).
std::string vals_key(const sw::Vals& v) {
  // Byte i holds the place of node i + 1, so {3, 1, 2} gives the bytes 3, 1, 2. The mask keeps
  // only the low byte: places 1 and 257 would share a key, and two positions would be taken for
  // one.
  std::string k(v.size(), '\0');
  for (size_t i = 0; i < v.size(); ++i) k[i] = char(v[i] & 0xff);
  return k;
}

// `skip` weighs only on SkipOnly, where it decides between a warning and an error. Unsettled stays
// a warning either way, since the search has proved nothing about the board.
void report(Checker& c, const SceneNode& n, const char* cls, bool skip, const Search& s) {
  const std::string who = std::string(cls) + ": ";
  switch (s.kind) {
    case Search::Solvable:
      c.note(&n, who + "solvable in " + std::to_string(s.moves) + " move" + (s.moves == 1 ? "" : "s"));
      break;
    case Search::SkipOnly:
      if (skip)
        c.warn(&n, who + "only the skip button finishes this board (no position reachable from the start solves it)");
      else
        c.error(&n, who + "no position reachable from the start solves this board and Skip is off (a dead end)");
      break;
    case Search::Unsettled:
      c.warn(&n, who + "not settled within " + std::to_string(g_bound) + " positions");
      break;
  }
}

// Nodes "b1" ... "b" + count must exist; false (with errors) when one is missing.
bool pieces(Checker& c, SceneNode& n, const char* cls, int count) {
  bool ok = true;
  for (int k = 1; k <= count; ++k)
    if (!n.find_child("b" + std::to_string(k))) {
      c.error(&n, std::string(cls) + ": missing board node \"b" + std::to_string(k) + "\"");
      ok = false;
    }
  return ok;
}

// Trades of two nodes a, b (1-based) allowed by `may` (a tapped first); a pair allowed in either
// order gives its one position once.
void trades(const sw::Vals& v, const std::function<bool(const sw::Vals&, int, int)>& may, std::vector<sw::Vals>& out) {
  // v is indexed by node and holds places: with v = {1, 2, 3}, trading nodes 1 and 3 gives {3, 2,
  // 1}. Starting b at a + 1 visits each pair once, so `may` has to be asked in both orders to
  // cover rules that hold one way only.
  const int n = int(v.size());
  for (int a = 1; a <= n; ++a)
    for (int b = a + 1; b <= n; ++b)
      if (may(v, a, b) || may(v, b, a)) {
        sw::Vals t = v;
        std::swap(t[size_t(a - 1)], t[size_t(b - 1)]);
        out.push_back(std::move(t));
      }
}

// Cells are optional here: a missing "bN" node is a gap in the board and not an error, which is
// why pieces() is not used. Each cell found starts with a peg, and hiden_path then takes pegs
// away, so it must be read after the cells.
void peg_jump(Checker& c, SceneNode& n, const Swap_Puzzle2& b) {
  sw::PegBoard start;
  for (int k = 1; k <= std::min(b.total_objects, sw::kPegCells); ++k) {
    const SceneNode* cell = n.find_child("b" + std::to_string(k));
    if (!cell) continue;
    if (!cell->sprite()) {
      c.error(cell, "Swap_Puzzle2: a cell needs a sprite (enabled = a peg)");
      continue;
    }
    start.cells = sw::with_cell(start.cells, k, true);
    start.pegs = sw::with_cell(start.pegs, k, true);
  }
  for (int k : b.hiden_path) {
    if (!sw::has_cell(start.cells, k)) {
      c.error(&n, "Swap_Puzzle2.hiden_path: " + std::to_string(k) + " names no cell of the board");
      continue;
    }
    start.pegs = sw::with_cell(start.pegs, k, false);
  }
  const Search s = bfs<sw::PegBoard>(
      start, [](const sw::PegBoard& p) { return std::string(reinterpret_cast<const char*>(&p.pegs), sizeof p.pegs); },
      [](const sw::PegBoard& p, std::vector<sw::PegBoard>& out) {
        for (int from = 1; from <= sw::kPegCells; ++from)
          if (sw::has_cell(p.pegs, from))
            for (const sw::Jump& j : sw::peg_jumps(from))
              if (auto r = sw::peg_jump(p, from, j.target)) out.push_back(*r);
      },
      [](const sw::PegBoard& p) { return sw::peg_solved(p); });
  report(c, n, "Swap_Puzzle2", b.Skip, s);
}

// Serves boards where any two nodes may trade, subject to the table if move_condition is on. A
// missing node ends it before the search, so the board then gets errors but no verdict.
void two_tap(Checker& c, SceneNode& n, const char* cls, bool skip, int total, const sw::Table& table,
             bool move_condition, const std::function<bool(const sw::Vals&)>& done) {
  if (!pieces(c, n, cls, total)) return;
  const Search s = bfs<sw::Vals>(
      sw::start_vals(total), vals_key,
      [&](const sw::Vals& v, std::vector<sw::Vals>& out) {
        trades(
            v,
            [&](const sw::Vals& w, int a, int b) {
              // The table is asked about places, not node numbers. With w = {3, 1, 2}, nodes 1 and
              // 2 ask for 3 to 1, and trades then asks for 1 to 3 if that fails, so a listing in
              // one direction is enough.
              return !move_condition || sw::listed(table, w[size_t(a - 1)], w[size_t(b - 1)]);
            },
            out);
      },
      done);
  report(c, n, cls, skip, s);
}

void swap_empty(Checker& c, SceneNode& n, const backup_swap_empty1& b) {
  if (!pieces(c, n, "backup_swap_empty1", b.total_objects)) return;
  const Search s = bfs<sw::Vals>(
      sw::start_vals(b.total_objects), vals_key,
      [&](const sw::Vals& v, std::vector<sw::Vals>& out) {
        trades(
            v,
            [&](const sw::Vals& w, int x, int y) {
              // For the pair 1 and 5 the order (1, 5) passes and (5, 1) fails; nodes 1 and 2 never
              // trade with each other, nor do two nodes above 2. A board of two nodes or fewer
              // thus has no move and comes out as SkipOnly.
              return x <= 2 && y > 2 &&
                     (!b.move_condition || sw::listed(sw::swap_empty_table(), w[size_t(x - 1)], w[size_t(y - 1)]));
            },
            out);
      },
      [&](const sw::Vals& v) { return sw::count_placed(v, b.ans_arr) >= b.total_objects; });
  report(c, n, "backup_swap_empty1", b.Skip, s);
}

// A ring button that is missing, has no ring or turns a place without a node is reported and left
// out; the verdict then holds for the moves that remain.
void swap_move(Checker& c, SceneNode& n, const Swap_Move& b) {
  if (!pieces(c, n, "Swap_Move", b.total_objects)) return;
  const auto& rings = sw::swap_move_rings();
  std::vector<const puzzles::rules::Ring*> usable;
  for (int k = 1; k <= b.total_buttons; ++k) {
    const SceneNode* btn = n.find_child("btn" + std::to_string(k));
    if (!btn) {
      c.error(&n, "Swap_Move: missing ring button \"btn" + std::to_string(k) + "\"");
      continue;
    }
    if (size_t(k) >= rings.size()) {
      c.error(btn, "Swap_Move: there is no ring " + std::to_string(k) + " (rings 1 ... 4)");
      continue;
    }
    bool fits = true;
    // Ring places count from 0 and nodes from 1, hence the + 1: a ring with place 11 needs at
    // least 12 nodes.
    for (int p0 : rings[size_t(k)].places) fits = fits && p0 + 1 <= b.total_objects;
    if (!fits)
      c.error(btn, "Swap_Move: ring " + std::to_string(k) + " names a place without a board node");
    else
      usable.push_back(&rings[size_t(k)]);
  }
  if (int(b.ans_arr.size()) < b.total_objects)
    c.error(&n, "Swap_Move.ans_arr has fewer entries than the board's nodes");
  // The last how_many_empty nodes are the empty ones. With 12 nodes and 2 empty, b1 to b10 are
  // pieces and b11 and b12 are empty.
  const int pieces_n = b.total_objects - b.how_many_empty;
  // The solved test asks for total_objects > 0 because on a board without nodes the count
  // comparison, 0 >= 0, would hold.
  const Search s = bfs<sw::Vals>(
      sw::start_vals(b.total_objects), vals_key,
      [&](const sw::Vals& v, std::vector<sw::Vals>& out) {
        for (const puzzles::rules::Ring* r : usable) out.push_back(sw::ring_move(v, *r));
        trades(
            v,
            [&](const sw::Vals& w, int x, int y) {
              // The piece must come first and the empty node second, so at most one of the two
              // orders passes. A place with no jumps listed keeps its piece from trading even when
              // move_condition is off; rings can still move it.
              const int from = w[size_t(x - 1)];
              return x <= pieces_n && y > pieces_n && !sw::neighbours(sw::swap_move_jumps(), from).empty() &&
                     (!b.move_condition || sw::listed(sw::swap_move_jumps(), from, w[size_t(y - 1)]));
            },
            out);
      },
      [&](const sw::Vals& v) { return b.total_objects > 0 && sw::count_placed(v, b.ans_arr) >= b.total_objects; });
  report(c, n, "Swap_Move", b.Skip, s);
}

// Settings are checked first and the search comes last. Besides an empty path, only a missing node
// or an impossible how_many_empty stops the search; the other errors are reported and it still
// runs.
void all_in_one(Checker& c, SceneNode& n, const Swap_All_in_One& b) {
  std::vector<sw::TextProblem> problems;
  sw::AllInOne board =
      sw::read_all_in_one(b.path_arr, b.answer, b.how_many_empty, b.check_value_only, b.path_available, problems);
  for (const sw::TextProblem& p : problems) c.error(&n, "Swap_All_in_One." + p.field + ": " + p.message);
  bool ok = pieces(c, n, "Swap_All_in_One", board.places);
  if (board.places == 0) {
    c.error(&n, "Swap_All_in_One.path_arr is empty: the board has no places");
    return;
  }
  if (b.how_many_empty < 0 || b.how_many_empty >= board.places) {
    c.error(&n, "Swap_All_in_One.how_many_empty " + std::to_string(b.how_many_empty) + " leaves no piece among " +
                    std::to_string(board.places) + " places (the board can never count as solved)");
    ok = false;
  }
  if (b.check_value_only < 0 || b.check_value_only > board.places)
    c.error(&n, "Swap_All_in_One.check_value_only " + std::to_string(b.check_value_only) + " is outside 0 ... " +
                    std::to_string(board.places));
  if (!board.answer.empty() && int(board.answer.size()) < board.judged())
    c.error(&n, "Swap_All_in_One.answer has " + std::to_string(board.answer.size()) + " entries for " +
                    std::to_string(board.judged()) + " nodes judged (the rest never count)");
  for (size_t k = 0; k < board.answer.size(); ++k)
    if (board.answer[k] < 1 || board.answer[k] > board.places)
      c.error(&n, "Swap_All_in_One.answer: place " + std::to_string(board.answer[k]) + " for \"b" +
                      std::to_string(k + 1) + "\" is not a place of the board");
  // The range is tested as a whole and negated so that a NaN, which fails both comparisons, is
  // warned about too.
  if (!(b._moveDuration >= 0 && b._moveDuration <= Swap_All_in_One::kMaxMoveDuration))
    c.warn(&n, "Swap_All_in_One._moveDuration is outside 0 ... 5 s (it is clamped)");
  Ease e;
  if (!b._moveEffect.empty() && !ease_from_name(b._moveEffect.c_str(), e))
    c.error(&n, "Swap_All_in_One._moveEffect: no curve \"" + b._moveEffect + "\"");
  if (b.move_effect)
    if (const Global* g = c.scene.root().get<Global>(); g && !g->Move_effect_template)
      c.warn(&n, "Swap_All_in_One.move_effect is on but Global.Move_effect_template is not set (no trail)");
  if (!ok) return;
  // ids[k - 1] belongs to node bk and stays empty for a node without a Property. The search
  // lambdas read `board` by reference, so the ids must be in place before bfs starts.
  for (int k = 1; k <= board.places; ++k) {
    const SceneNode* p = n.find_child("b" + std::to_string(k));
    const Property* pr = p ? p->get<Property>() : nullptr;
    board.ids[size_t(k - 1)] = pr ? pr->id : std::string();
  }
  // With an empty answer nothing ever counts: only the skip finishes the board.
  if (board.answer.empty()) {
    report(c, n, "Swap_All_in_One", b.Skip, {});
    return;
  }
  const Search s = bfs<sw::Vals>(
      sw::start_vals(board.places), vals_key,
      [&](const sw::Vals& v, std::vector<sw::Vals>& out) {
        trades(
            v, [&](const sw::Vals& w, int x, int y) { return board.may_trade(w, x, y); }, out);
      },
      [&](const sw::Vals& v) { return sw::all_in_one_solved(board, sw::count_all_in_one(board, v).count); });
  report(c, n, "Swap_All_in_One", b.Skip, s);
}

template <class T>
void each(Checker& c, const char* cls, const std::function<void(SceneNode&, const T&)>& fn) {
  for (const auto& [n, b] : c.all(cls))
    if (const T* t = dynamic_cast<const T*>(b)) fn(*n, *t);
}

}  // namespace

// Returns the earlier bound so that a caller can put it back after a check with another one. The
// new value also appears in the text of later unsettled reports.
size_t set_swap_search_bound(size_t positions) {
  const size_t was = g_bound;
  g_bound = positions;
  return was;
}

void swap_rules(Checker& c) {
  each<Swap_Puzzle2>(c, "Swap_Puzzle2", [&](SceneNode& n, const Swap_Puzzle2& b) { peg_jump(c, n, b); });
  each<backup_Swap_Puzzle1>(c, "backup_Swap_Puzzle1", [&](SceneNode& n, const backup_Swap_Puzzle1& b) {
    two_tap(c, n, "backup_Swap_Puzzle1", b.Skip, b.total_objects, sw::swap_puzzle1_table(), b.move_condition,
            [&](const sw::Vals& v) { return sw::count_placed(v, b.ans_arr) >= b.total_objects; });
  });
  each<Count_Equal_Swap>(c, "Count_Equal_Swap", [&](SceneNode& n, const Count_Equal_Swap& b) {
    two_tap(c, n, "Count_Equal_Swap", b.Skip, b.total_objects, sw::count_equal_table(), b.move_condition,
            [](const sw::Vals& v) { return sw::magic_solved(v); });
  });
  each<backup_swap_empty1>(c, "backup_swap_empty1",
                           [&](SceneNode& n, const backup_swap_empty1& b) { swap_empty(c, n, b); });
  each<Swap_Move>(c, "Swap_Move", [&](SceneNode& n, const Swap_Move& b) { swap_move(c, n, b); });
  each<Swap_All_in_One>(c, "Swap_All_in_One", [&](SceneNode& n, const Swap_All_in_One& b) {
    all_in_one(c, n, b);
    // These checks stand outside all_in_one so that they run even when it returns early. A
    // saw_another_hint of 0 passes untested.
    if (b.saw_another_hint != 0 && !Global::flag_index_ok(b.saw_another_hint))
      c.error(&n, "Swap_All_in_One.saw_another_hint is outside 0 ... 104");
    c.removals(n, "Swap_All_in_One.iobj_remove", b.iobj_remove);
    c.conditions(n, "Swap_All_in_One.iobj_conditions", b.iobj_conditions);
  });
}

}  // namespace lk::check
