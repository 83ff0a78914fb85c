// Scene check rules for the grid puzzles, with a solver for every configured board.
#include "game/tools/check_grid.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "game/puzzles/grid/move_puzzle1.h"
#include "game/puzzles/grid/photo_rules.h"
#include "game/puzzles/grid/tile_rings_rules.h"
#include "game/tools/scene_check_detail.h"
#include "host/scene/resources.h"

namespace lk::check {

namespace grid = puzzles::grid;

// The any_start form speaks for all shuffles, so it gives an upper bound and no steps; the other
// form lists them, as in "solvable in 2 moves: left, up".
std::string GridSolve::text() const {
  switch (kind) {
    case Solvable: {
      if (any_start) return "solvable from any shuffle in at most " + std::to_string(moves) + " swaps";
      std::string out = "solvable in " + std::to_string(moves) + (moves == 1 ? " move" : " moves");
      for (std::size_t i = 0; i < steps.size(); ++i) out += (i == 0 ? ": " : ", ") + steps[i];
      return out;
    }
    case SkipOnly:
      return "solvable only through skip: " + why;
    default:
      return "not settled within the solver's bound (" + why + ")";
  }
}

namespace {

// Breadth-first search from `start`; next(state, move, out) gives the state after a move, or
// false when the move cannot be made. goal(from, move, out) tells whether the game judges the
// board a move leaves as solved. The games judge a board only after a move, so the start never
// counts by itself: a board that starts solved still needs a judged move (a move back to the
// start included). Returns the moves of a shortest path to a goal.
template <class K>
struct Search {
  // At most one of found and exhausted is set. Neither set means that a bound in SolveBounds
  // stopped the search, so nothing is proved about the board.
  bool found = false;
  bool exhausted = false;
  std::vector<int> path;
  std::size_t states = 0;
  double seconds = 0;
};

template <class K, class Next, class Goal>
Search<K> bfs(const K& start, int move_count, Next next, Goal goal, const SolveBounds& b) {
  Search<K> r;
  const auto t0 = std::chrono::steady_clock::now();
  // nodes, parent and via run in parallel: entry i is a board, the index of the board it came from
  // and the move that led there. The start has -1 for both. next and goal get references into
  // nodes, which the following push_back may invalidate, so they must not keep them.
  std::vector<K> nodes{start};
  std::vector<int> parent{-1};
  std::vector<int> via{-1};
  std::unordered_map<K, int> seen{{start, 0}};
  // Walks the parents back from node `at` to the start, which gives the moves in reverse, then
  // turns them round. The judged move is added last because the board it leaves is never stored as
  // a node. For nodes 0 -> 2 -> 5 the path is via[2], via[5], last.
  auto finish = [&](int at, int last) {
    for (int i = at; parent[std::size_t(i)] >= 0; i = parent[std::size_t(i)]) r.path.push_back(via[std::size_t(i)]);
    std::reverse(r.path.begin(), r.path.end());
    r.path.push_back(last);
    r.found = true;
  };
  for (std::size_t head = 0; !r.found && head < nodes.size(); ++head) {
    // The clock is read once in 1024 nodes to keep it cheap, so a search can run somewhat past
    // max_seconds.
    if ((head & 1023) == 0) {
      r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (r.seconds > b.max_seconds) break;
    }
    // Tested before a node is expanded, so the count can end up to move_count - 1 above
    // max_states. Both breaks leave found and exhausted false.
    if (nodes.size() >= b.max_states) break;
    for (int m = 0; m < move_count && !r.found; ++m) {
      K out;
      if (!next(nodes[head], m, out)) continue;
      // Judged on every move, also one onto a board seen before: nodes are taken in order of
      // depth, so the first judged move ends a shortest path.
      if (goal(nodes[head], m, out)) {
        finish(int(head), m);
        break;
      }
      if (seen.count(out)) continue;
      seen.emplace(out, int(nodes.size()));
      nodes.push_back(out);
      parent.push_back(int(head));
      via.push_back(m);
    }
    // The last node in the queue added no new board, so every board reachable from the start has
    // been expanded. Had it added one, nodes would have grown and the loop would go on.
    if (!r.found && head + 1 == nodes.size()) r.exhausted = true;
  }
  r.states = nodes.size();
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

// Turns a raw search into a verdict. SkipOnly is a proof, because every reachable board was tried;
// Unsettled merely says how far the search got. `name` translates move numbers into what the
// player taps and is called only when a path exists.
template <class K>
GridSolve settle(const Search<K>& s, const std::function<std::vector<std::string>(const std::vector<int>&)>& name) {
  GridSolve g;
  g.states = s.states;
  if (s.found) {
    g.kind = GridSolve::Solvable;
    g.moves = int(s.path.size());
    g.steps = name(s.path);
  } else if (s.exhausted) {
    g.kind = GridSolve::SkipOnly;
    g.why = "all " + std::to_string(s.states) + " reachable boards searched, none solved";
  } else {
    g.kind = GridSolve::Unsettled;
    g.why = std::to_string(s.states) + " boards in " + std::to_string(int(s.seconds * 1000)) + " ms";
  }
  return g;
}

// Indexed by the direction number given to box_press and maze_slide, so the order here has to
// match theirs.
const char* const kDirections[] = {"left", "right", "up", "down"};

// The hexagon's tiles in the four groups its solved test tells apart: 1 ... 6, 7 ... 10, 11 and
// the rest; a board is the group on each slot, two bits a slot.
int hex_group(int tile) { return tile <= 5 ? 1 : tile <= 9 ? 2 : tile == 10 ? 3 : 0; }

}  // namespace

// Searches boards of tile groups instead of single tiles. Boards that differ only in tiles of one
// group become one state, which loses nothing because the goal looks at groups alone. With two
// bits a slot the key has room for 32 slots. A move is the slot whose ring is turned, so hex_rings
// needs an entry for each of the kHexSlots moves.
GridSolve solve_hex(SolveBounds b) {
  const std::vector<grid::Ring>& rings = grid::hex_rings();
  std::uint64_t start = 0;
  for (int s = 0; s < grid::kHexSlots; ++s) start |= std::uint64_t(hex_group(s)) << (2 * s);
  auto group = [](std::uint64_t k, int s) { return int((k >> (2 * s)) & 3); };
  auto next = [&](const std::uint64_t& k, int m, std::uint64_t& out) {
    out = k;
    const grid::Ring& r = rings[std::size_t(m)];
    // Each place hands its group to the next one and the last to the first: a ring over slots 0,
    // 1, 2 moves 0 to 1, 1 to 2 and 2 to 0. Groups are read from k and written to out; reading
    // from out would copy one group all the way round.
    for (std::size_t i = 0; i < r.size(); ++i) {
      const int from = r.places[i], to = r.places[(i + 1) % r.size()];
      out = (out & ~(std::uint64_t(3) << (2 * to))) | (std::uint64_t(group(k, from)) << (2 * to));
    }
    // Every turn is judged, also one that leaves each group where it was.
    return true;
  };
  // Six slots want group 1, four want group 2 and slot 2 wants tile 11. The groups have exactly
  // six, four and one tiles, so once these slots are right the others hold group 0 and need no
  // test.
  auto goal = [&](const std::uint64_t&, int, const std::uint64_t& k) {
    for (int s : {0, 1, 3, 4, 5, 10})
      if (group(k, s) != 1) return false;
    for (int s : {12, 14, 15, 17})
      if (group(k, s) != 2) return false;
    return group(k, 2) == 3;
  };
  const Search<std::uint64_t> s = bfs<std::uint64_t>(start, grid::kHexSlots, next, goal, b);
  return settle(s, [&](const std::vector<int>& path) {
    // A move is a tap on the tile standing on the ring's slot; replay to name it.
    std::vector<std::string> out;
    // The search knew groups only, so the moves are replayed with single tiles. val[i] is the slot
    // of tile i: with val[7] == 4, move 4 is named "b8". The name has to be taken before the turn,
    // which carries that tile away.
    std::vector<int> val = grid::home(grid::kHexSlots);
    for (int m : path) {
      for (int i = 0; i < int(val.size()); ++i)
        if (val[std::size_t(i)] == m) out.push_back("b" + std::to_string(i + 1));
      val = grid::walk(val, rings[std::size_t(m)]).val;
    }
    return out;
  });
}

// `buttons` holds ring numbers counted from 1, hence the - 1 at each use of rings. A move in the
// search is an index into `buttons`, not a ring number: with buttons {3, 7}, move 1 turns ring 7.
GridSolve solve_button_rings(const std::vector<int>& buttons, int tiles, SolveBounds b) {
  const std::vector<grid::Ring>& rings = grid::button_rings();
  const std::vector<int>& ans = grid::button_answer();
  tiles = std::min(tiles, int(ans.size()));
  // A tile on a slot that no available ring passes can never move.
  for (int i = 0; i < tiles; ++i) {
    // Tile i starts on slot i. If no ring passes that slot and the answer wants the tile
    // elsewhere, the board is settled without a search, and the reason names the tile, which an
    // exhausted search could not do.
    bool passes = false;
    for (int k : buttons) passes = passes || rings[std::size_t(k - 1)].contains(i);
    if (!passes && ans[std::size_t(i)] != i) {
      GridSolve g;
      g.kind = GridSolve::SkipOnly;
      g.why = "no ring of its buttons passes slot " + std::to_string(i + 1) + ", so tile b" + std::to_string(i + 1) +
              " never reaches its answer slot " + std::to_string(ans[std::size_t(i)] + 1);
      return g;
    }
  }
  // Packs the slot of tile i into bits 4i to 4i + 3: {2, 0, 1} becomes 0x102. This holds for at
  // most 16 tiles and slots 0 to 15; grid_rules asks for 12. decode has to mirror the layout and
  // takes the tile count from `tiles`, since leading zeros do not show in the key.
  auto encode = [](const std::vector<int>& v) {
    std::uint64_t k = 0;
    for (std::size_t i = 0; i < v.size(); ++i) k |= std::uint64_t(v[i]) << (4 * i);
    return k;
  };
  auto decode = [tiles](std::uint64_t k) {
    std::vector<int> v(static_cast<std::size_t>(tiles));
    for (int i = 0; i < tiles; ++i) v[std::size_t(i)] = int((k >> (4 * i)) & 15);
    return v;
  };
  auto next = [&](const std::uint64_t& k, int m, std::uint64_t& out) {
    out = encode(grid::walk(decode(k), rings[std::size_t(buttons[std::size_t(m)] - 1)]).val);
    return true;  // every turn is judged
  };
  auto goal = [&](const std::uint64_t&, int, const std::uint64_t& k) {
    return grid::button_placed(decode(k)) >= tiles;
  };
  const Search<std::uint64_t> s = bfs<std::uint64_t>(encode(grid::home(tiles)), int(buttons.size()), next, goal, b);
  return settle(s, [&](const std::vector<int>& path) {
    std::vector<std::string> out;
    for (int m : path) out.push_back("btn" + std::to_string(buttons[std::size_t(m)]));
    return out;
  });
}

GridSolve solve_box(const grid::BoxBoard& board, SolveBounds b) {
  // A board as the player's cell and the cell of each box, one wide character a cell (boards
  // may have more than 256 cells); equal boxes are told apart by number, which the rules keep
  // fixed while pushing.
  auto encode = [](const grid::BoxBoard& x) {
    // Besides holding large cell numbers, a u32string comes with the std::hash that the search's
    // map needs.
    std::u32string k(1 + x.box.size(), U'\0');
    k[0] = char32_t(x.man);
    for (std::size_t i = 0; i < x.box.size(); ++i) k[i + 1] = char32_t(x.box[i]);
    return k;
  };
  // box_press works on a whole board, of which the key is just the changing part, so each board
  // reached is kept here under its key. next stores a board before goal or a later expansion asks
  // for it, so at() finds it.
  std::unordered_map<std::u32string, grid::BoxBoard> boards;
  auto board_of = [&](const std::u32string& k) -> const grid::BoxBoard& { return boards.at(k); };
  const std::u32string start = encode(board);
  boards.emplace(start, board);
  // The game judges the boxes only after a push onto a target; next tells goal about its move.
  bool judged = false;
  auto next = [&](const std::u32string& k, int m, std::u32string& out) {
    grid::BoxBoard x = board_of(k);
    const grid::Press p = grid::box_press(x, m);
    if (p.kind == grid::Press::Nothing) return false;
    // Written on every move that is made, because bfs calls goal straight after next for the same
    // move. A plain step sets it back to false, so walking about on a board whose boxes all stand
    // on targets does not count as solving it.
    judged = p.kind == grid::Press::Push && x.fit[std::size_t(p.box_to)];
    // The key has to be taken first, since x is moved from in the next statement.
    out = encode(x);
    boards.emplace(out, std::move(x));
    return true;
  };
  auto goal = [&](const std::u32string&, int, const std::u32string& k) { return judged && board_of(k).solved(); };
  if (board.man < 0) {
    GridSolve g;
    g.kind = GridSolve::SkipOnly;
    g.why = "the level has no player start";
    return g;
  }
  const Search<std::u32string> s = bfs<std::u32string>(start, 4, next, goal, b);
  return settle(s, [](const std::vector<int>& path) {
    std::vector<std::string> out;
    for (int m : path) out.push_back(kDirections[m]);
    return out;
  });
}

GridSolve solve_maze(const grid::Maze& maze, SolveBounds b) {
  const int pieces = int(maze.start.size());
  // One wide character a piece's hole.
  auto encode = [](const std::vector<int>& pos) { return std::u32string(pos.begin(), pos.end()); };
  auto next = [&](const std::u32string& k, int m, std::u32string& out) {
    std::vector<int> pos(k.begin(), k.end());
    // Four moves for each piece: m = 6 is piece 1, direction 2, which the step list shows as "b2
    // up".
    const int j = m / 4, d = m % 4;
    // The occupancy is built from the positions before the move, the sliding piece's own included.
    // A negative result means that the piece cannot go that way.
    const int dest = grid::maze_slide(maze, grid::maze_occupancy(maze, pos), pos[std::size_t(j)], d);
    if (dest < 0) return false;
    pos[std::size_t(j)] = dest;
    out = encode(pos);
    return true;
  };
  auto goal = [&](const std::u32string&, int, const std::u32string& k) {
    return grid::maze_solved(maze, std::vector<int>(k.begin(), k.end()));
  };
  const Search<std::u32string> s = bfs<std::u32string>(encode(maze.start), 4 * pieces, next, goal, b);
  return settle(s, [pieces](const std::vector<int>& path) {
    std::vector<std::string> out;
    for (int m : path)
      out.push_back((pieces > 1 ? "b" + std::to_string(m / 4 + 1) + " " : std::string()) + kDirections[m % 4]);
    return out;
  });
}

// Does no search: it takes a hard shuffle, asks photo_solution for a route and counts its swaps.
// If the replay meets a forbidden swap or does not end solved, g goes back with its default kind
// and without a move count.
GridSolve solve_photo(int tiles, int rows, bool neighbours_only) {
  GridSolve g;
  std::vector<int> worst(std::size_t(std::max(tiles, 0)));
  // For neighbour swaps the shuffle is the full reversal: with 15 tiles 14, 13 ... 0. For free
  // swaps it is replaced below by 1, 2 ... 14, 0, a single cycle that needs 14 swaps.
  for (int i = 0; i < tiles; ++i) worst[std::size_t(i)] = tiles - 1 - i;
  if (!neighbours_only) {
    // One cycle through every tile needs tiles - 1 swaps, the most any shuffle can need.
    for (int i = 0; i < tiles; ++i) worst[std::size_t(i)] = (i + 1) % tiles;
  }
  const std::vector<std::pair<int, int>> route =
      grid::photo_solution(worst, grid::kPhotoColumns, rows, neighbours_only);
  // Replay the route through the swap rule to be sure it is one a player can make.
  std::vector<int> val = worst;
  // The pairs are positions in val, and the rule is asked about the values there at that moment,
  // so the swaps must be replayed in order.
  for (const auto& [a, c] : route) {
    if (!grid::photo_swap_allowed(val[std::size_t(a)], val[std::size_t(c)], grid::kPhotoColumns, rows, neighbours_only))
      return g;
    std::swap(val[std::size_t(a)], val[std::size_t(c)]);
  }
  if (!grid::photo_solved(val)) return g;
  g.kind = GridSolve::Solvable;
  g.moves = int(route.size());
  g.any_start = true;
  return g;
}

namespace {

// This and the two readers below treat a field of the wrong type like a missing one: the caller
// gets the empty text or its fallback, and no error is raised here.
std::string text_of(const Behaviour& b, std::string_view name) {
  const nlohmann::json v = field(b, name);
  return v.is_string() ? v.get<std::string>() : std::string();
}
bool bool_of(const Behaviour& b, std::string_view name, bool fallback) {
  const nlohmann::json v = field(b, name);
  return v.is_boolean() ? v.get<bool>() : fallback;
}
int int_of(const Behaviour& b, std::string_view name, int fallback) {
  const nlohmann::json v = field(b, name);
  return v.is_number_integer() ? v.get<int>() : fallback;
}
const Behaviour* property(const SceneNode* n) { return n ? n->get_behaviour("Property") : nullptr; }

// Reports a solver's outcome on the board's node.
void report(Checker& c, SceneNode* n, const char* cls, const GridSolve& g, bool skip) {
  // A board that only skip can finish is an error when Skip is off and a warning otherwise. An
  // unsettled board is a warning in both cases, because the solver has proved nothing against it.
  const std::string msg = std::string(cls) + ": " + g.text();
  if (g.kind == GridSolve::Solvable)
    c.note(n, msg);
  else if (g.kind == GridSolve::SkipOnly && !skip)
    c.error(n, msg + " (and Skip is false: the view can never be finished)");
  else
    c.warn(n, msg);
}

// Expects children named prefix + 1 to prefix + count. It goes on after a fault, so one run lists
// all missing children. The callers here ignore the result and still run the solver, which works
// from the rules and not from these nodes.
bool needs_children(Checker& c, SceneNode* n, const char* cls, const char* prefix, int count, bool collider) {
  bool ok = true;
  for (int k = 1; k <= count; ++k) {
    SceneNode* ch = n->find_child(prefix + std::to_string(k));
    if (!ch) {
      c.error(n, std::string(cls) + ": missing \"" + prefix + std::to_string(k) + "\"");
      ok = false;
    } else if (collider && !ch->collider()) {
      c.error(ch, std::string(cls) + ": needs a collider to be tapped");
      ok = false;
    }
  }
  return ok;
}

void arrows(Checker& c, SceneNode* n, const char* cls) {
  SceneNode* a = n->find_child("arrow_mc");
  if (!a)
    c.error(n, std::string(cls) + ": missing \"arrow_mc\" with the arrow buttons");
  else
    needs_children(c, a, cls, "btn", 4, false);
}

}  // namespace

// Goes through the puzzle classes one after another. For each node it first checks the children
// the puzzle uses, then lets the matching solver judge the board with the node's own settings and
// reports the outcome on that node. The last loop checks the fields that all six classes share.
void grid_rules(Checker& c) {
  for (const auto& [n, b] : c.all("move_puzzle3")) {
    needs_children(c, n, "move_puzzle3", "b", grid::kHexSlots, false);
    for (int k = 1; k <= grid::kHexSlots; ++k)
      if (SceneNode* t = n->find_child("b" + std::to_string(k));
          t && (!property(t) || text_of(*property(t), "id") != "b_num"))
        c.error(t, "move_puzzle3: a tile reacts only when its Property has the id \"b_num\" (only skip would work)");
    if (!c.collectable(15))
      c.warn(n, "move_puzzle3 removes item 15 when solved, and no \"obj15\" can be collected (an error line then)");
    report(c, n, "move_puzzle3", solve_hex(), bool_of(*b, "Skip", true));
  }
  for (const auto& [n, b] : c.all("move_puzzle1")) {
    needs_children(c, n, "move_puzzle1", "b", 12, false);
    // Collects only the rings whose buttons pass the tests below, so the solver judges the board
    // with the moves a player really has. A board may thus be reported as unsolvable because of a
    // button that was dropped with a message of its own.
    std::vector<int> buttons;
    for (std::size_t i = 0; i < n->child_count(); ++i) {
      SceneNode* btn = n->child(i);
      if (btn->name().find("btn") == std::string::npos) continue;
      const int ring = move_puzzle1::ring_of(btn->name());
      if (ring == 0) {
        c.error(btn, "move_puzzle1: a button's name must end in a ring number 1 ... 16");
        continue;
      }
      if (ring > 1 && (!property(btn) || !btn->collider())) {
        c.warn(btn, "move_puzzle1: buttons after btn1 need a Property and a collider in the scene to work");
        continue;
      }
      // The ring's places count from 0 and the nodes from 1: slot 4 needs "b5".
      for (int s : grid::button_rings()[std::size_t(ring - 1)].places)
        if (!n->find_child("b" + std::to_string(s + 1)))
          c.error(btn, "move_puzzle1: ring " + std::to_string(ring) + " passes slot " + std::to_string(s + 1) +
                           ", which needs a node \"b" + std::to_string(s + 1) + "\" for its position");
      buttons.push_back(ring);
    }
    report(c, n, "move_puzzle1", solve_button_rings(buttons, 12), bool_of(*b, "Skip", true));
  }
  for (const auto& [n, b] : c.all("Sukoban_Auto1")) {
    const int rows = int_of(*b, "row_count", 8);
    const nlohmann::json lv = field(*b, "level_arr");
    std::vector<int> level;
    // An entry that is no integer becomes code 1 instead of being left out, so the codes after it
    // keep their places. A level_arr that is no array leaves the level empty.
    if (lv.is_array())
      for (const auto& v : lv) level.push_back(v.is_number_integer() ? v.get<int>() : 1);
    for (const char* t : {"b_mc", "block_mc", "box_mc", "ans_mc", "man_mc"})
      if (!n->find_child(t)) c.error(n, std::string("Sukoban_Auto1: missing the template \"") + t + "\"");
    if (SceneNode* bx = n->find_child("box_mc"); bx && !bx->find_child("glow"))
      c.error(bx, "Sukoban_Auto1: the box template needs a child \"glow\"");
    arrows(c, n, "Sukoban_Auto1");
    // Has to come before the remainder below, where a row_count of 0 would divide by zero.
    if (rows < 1) {
      c.error(n, "Sukoban_Auto1.row_count must be at least 1 (no board is built)");
      continue;
    }
    // For example, 50 codes in 8 rows leave 2 over.
    if (level.size() % std::size_t(rows) != 0)
      c.warn(n, "Sukoban_Auto1: level_arr has " + std::to_string(level.size()) + " codes, not whole rows of " +
                    std::to_string(rows));
    const grid::BoxBoard board = grid::build_box_board(level, rows);
    if (board.man < 0) c.error(n, "Sukoban_Auto1: the level has no player start (code 3)");
    if (board.box.empty()) c.warn(n, "Sukoban_Auto1: the level has no boxes");
    // Spare targets are accepted; an error is raised only when there are fewer targets than boxes.
    int targets = 0;
    for (bool f : board.fit) targets += f ? 1 : 0;
    if (targets < int(board.box.size()))
      c.error(n, "Sukoban_Auto1: " + std::to_string(board.box.size()) + " boxes but only " + std::to_string(targets) +
                     " targets");
    // Without a player start solve_box would just return SkipOnly for a fault already reported
    // above, so it is not called.
    if (board.man >= 0) report(c, n, "Sukoban_Auto1", solve_box(board), bool_of(*b, "Skip", true));
  }
  for (const auto& [n, b] : c.all("Move_Row_Col")) {
    // This board comes from the rules and not from the scene, so the node's children are checked
    // against the maze's own counts of holes and pieces.
    const grid::Maze& m = grid::fixed_maze();
    needs_children(c, n, "Move_Row_Col", "h", m.holes(), false);
    needs_children(c, n, "Move_Row_Col", "b", int(m.start.size()), false);
    arrows(c, n, "Move_Row_Col");
    report(c, n, "Move_Row_Col", solve_maze(m), bool_of(*b, "Skip", true));
  }
  for (const char* cls : {"Photo_5_3", "Photo_5_4"}) {
    // Character 8 is the last one of the class name: "Photo_5_3" gives 3 rows and 15 tiles,
    // "Photo_5_4" gives 4 rows and 20.
    const int rows = cls[8] == '3' ? 3 : 4;
    for (const auto& [n, b] : c.all(cls)) {
      const std::string image = text_of(*b, "swap_image");
      if (image.empty())
        c.error(n, std::string(cls) + ".swap_image is not set (the tiles would show no photo)");
      else if (!c.scene.resources().picture(image))
        c.error(n, std::string(cls) + ".swap_image: no picture \"" + image + "\"");
      for (int k = 1; k <= 5 * rows; ++k) {
        SceneNode* t = n->find_child("b" + std::to_string(k));
        if (!t) {
          c.error(n, std::string(cls) + ": missing tile \"b" + std::to_string(k) + "\"");
          continue;
        }
        if (!t->mask()) c.error(t, std::string(cls) + ": a tile needs a sprite mask (its shape)");
        if (!t->find_child("bg")) c.error(t, std::string(cls) + ": a tile needs a child \"bg\" for the photo");
      }
      const bool neighbours = bool_of(*b, "move_condition", false);
      report(c, n, cls, solve_photo(5 * rows, rows, neighbours), bool_of(*b, "Skip", true));
    }
  }
  for (const char* cls : {"move_puzzle3", "move_puzzle1", "Sukoban_Auto1", "Move_Row_Col", "Photo_5_3", "Photo_5_4"})
    for (const auto& [n, b] : c.all(cls)) {
      const int hint = int_of(*b, "saw_another_hint", 0);
      // 0 is let through as the value for no hint, and it is also what a missing field reads as;
      // other values must be valid flag indices.
      if (hint != 0 && !Global::flag_index_ok(hint))
        c.error(n, std::string(cls) + ".saw_another_hint is outside 0 ... 104");
      c.removals(*n, std::string(cls) + ".iobj_remove", text_of(*b, "iobj_remove"));
      c.conditions(*n, std::string(cls) + ".iobj_conditions", text_of(*b, "iobj_conditions"));
    }
}

}  // namespace lk::check
