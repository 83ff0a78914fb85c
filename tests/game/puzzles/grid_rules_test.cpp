// The grid boards' rule functions on their own examples: ring walks on both tile-ring boards,
// steps and pushes, slides, neighbour tables and swaps; and the solver the scene check runs.
#include <gtest/gtest.h>

#include "game/puzzles/grid/box_push_rules.h"
#include "game/puzzles/grid/maze_rules.h"
#include "game/puzzles/grid/photo_rules.h"
#include "game/puzzles/grid/tile_rings_rules.h"
#include "game/tools/check_grid.h"

namespace lk::puzzles::grid {
namespace {

// 1-based slot lists for readable cases.
std::vector<int> one_based(std::vector<int> v) {
  for (int& x : v) x += 1;
  return v;
}

TEST(TileRings, HexWalksMoveTheNeighboursOfTheTappedSlot) {
  struct Case {
    int slot;                   // 1-based: the tapped tile's slot
    std::vector<int> from, to;  // 1-based: a tile on from[i] ends on to[i]
    std::vector<int> still;     // slots whose tile stays
  };
  const Case cases[] = {
      {3, {11, 1, 4, 6, 5, 2}, {1, 4, 6, 5, 2, 11}, {3}},
      {1, {13, 14, 8, 3, 11}, {14, 8, 3, 11, 13}, {1, 4}},
      {12, {7, 11, 13}, {11, 13, 7}, {12, 2}},
      {7, {12, 11, 2, 15}, {11, 2, 15, 12}, {7}},
  };
  for (const Case& c : cases) {
    const Walk w = walk(home(kHexSlots), hex_rings()[size_t(c.slot - 1)]);
    EXPECT_TRUE(w.complete) << "slot " << c.slot;
    for (size_t i = 0; i < c.from.size(); ++i)
      EXPECT_EQ(w.val[size_t(c.from[i] - 1)] + 1, c.to[i]) << "slot " << c.slot << ", tile from " << c.from[i];
    for (int s : c.still) EXPECT_EQ(w.val[size_t(s - 1)], s - 1) << "slot " << c.slot;
  }
}

TEST(TileRings, HexSolvedTestNeedsAllElevenTiles) {
  std::vector<int> val = home(kHexSlots);
  EXPECT_EQ(hex_placed(val), 5) << "tiles 1, 2, 4, 5, 6 start in place";
  // Tile 3 onto slot 11, tile 11 onto the centre, tiles 7 ... 10 onto 13, 15, 16, 18.
  val[2] = 10, val[10] = 2, val[6] = 12, val[7] = 14, val[8] = 15, val[9] = 17;
  val[12] = 6, val[14] = 7, val[15] = 8, val[17] = 9;
  EXPECT_EQ(hex_placed(val), 11);
  val[9] = 9;
  EXPECT_EQ(hex_placed(val), 10) << "one tile short stays unsolved";
}

TEST(TileRings, ButtonWalksIncludingAWalkCutShortByAnEmptySlot) {
  struct Case {
    int button;
    std::vector<int> val;  // 1-based slots of tiles 1 ... 12 afterwards
    bool complete;
  };
  const Case cases[] = {
      // Button 7 exchanges the tiles on slots 11 and 8.
      {7, {1, 2, 3, 4, 5, 6, 7, 11, 9, 10, 8, 12}, true},
      // Button 1: 7 -> 8 -> 9 -> 12 -> 11 -> 10 -> 7.
      {1, {1, 2, 3, 4, 5, 6, 8, 9, 12, 7, 10, 11}, true},
      // Button 2 (10, 13, 6, 14): the tile on 10 goes to the empty 13 and the walk stops there.
      {2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 11, 12}, false},
      // Button 3 starts on the empty slot 15: nothing moves.
      {3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false},
  };
  for (const Case& c : cases) {
    const Walk w = walk(home(12), button_rings()[size_t(c.button - 1)]);
    EXPECT_EQ(one_based(w.val), c.val) << "button " << c.button;
    EXPECT_EQ(w.complete, c.complete) << "button " << c.button;
  }
  EXPECT_EQ(button_placed(home(12)), 0);
}

TEST(BoxPush, TheFixedLevelStepsPushesAndSolves) {
  BoxBoard b = build_box_board(fixed_box_level(), 8);
  ASSERT_EQ(b.man, 17);  // row 3, column 2
  ASSERT_EQ(b.box.size(), 2u);
  EXPECT_EQ(b.pro[22], 6) << "the box that starts on its target";
  EXPECT_EQ(box_press(b, 0).kind, Press::Nothing) << "a wall to the left";
  EXPECT_EQ(box_press(b, 2).kind, Press::Nothing) << "walls above";
  EXPECT_EQ(box_press(b, 3).kind, Press::Nothing) << "walls below";
  Press p = box_press(b, 1);
  EXPECT_EQ(p.kind, Press::Step);
  EXPECT_EQ(p.man_to, 18);
  p = box_press(b, 1);
  EXPECT_EQ(p.kind, Press::Push);
  EXPECT_EQ(p.box_to, 20);
  EXPECT_EQ(b.man, 19);
  EXPECT_FALSE(b.solved());
  p = box_press(b, 1);
  EXPECT_EQ(p.box_to, 21);
  EXPECT_TRUE(b.solved());
  EXPECT_EQ(box_press(b, 1).kind, Press::Nothing) << "a box against a box";
}

TEST(BoxPush, NoPushAcrossARowsEndAndLevelsWithoutAStartOrRows) {
  // Row 1: player, box at the row's end; row 2 starts with free floor.
  BoxBoard b = build_box_board({3, 0, 2, 0, 0, 5}, 3);
  box_press(b, 1);
  EXPECT_EQ(box_press(b, 1).kind, Press::Nothing) << "the box would wrap into the next row";
  EXPECT_EQ(b.box[0], 2);
  BoxBoard none = build_box_board({0, 2, 5}, 3);
  EXPECT_EQ(none.man, -1);
  EXPECT_EQ(box_press(none, 1).kind, Press::Nothing);
  EXPECT_EQ(build_box_board(fixed_box_level(), 0).cells(), 0) << "row_count 0 builds nothing";
  // A code-6 cell in a row's last column stays in that row.
  BoxBoard edge = build_box_board({3, 0, 6, 0, 0, 0}, 3);
  EXPECT_EQ(edge.row(edge.box[0]), 0);
  EXPECT_EQ(edge.col(edge.box[0]), 2);
}

TEST(Maze, SlidesOfTheFixedMaze) {
  const Maze& m = fixed_maze();
  struct Case {
    int from, dir, to;  // 1-based holes; to 0 = cannot move
  };
  const Case cases[] = {
      {10, 0, 9},  {10, 1, 0},  {10, 2, 0},  {10, 3, 0},  // only left at the start
      {9, 2, 3},   {9, 3, 15},                            // up to the top, down to above the blocked 21
      {24, 1, 0},                                         // no wrap from a row's end
      {15, 0, 14}, {14, 3, 26}, {26, 1, 27}, {27, 3, 39}, {39, 1, 40}, {40, 2, 34},
  };
  for (const Case& c : cases) {
    const std::vector<int> occ = maze_occupancy(m, {c.from - 1});
    EXPECT_EQ(maze_slide(m, occ, c.from - 1, c.dir) + 1, c.to) << "from " << c.from << " dir " << c.dir;
  }
  EXPECT_TRUE(maze_solved(m, {33}));
  // A second piece stops a slide one hole early.
  EXPECT_EQ(maze_slide(m, maze_occupancy(m, {2, 14}), 2, 3) + 1, 9) << "hole 15 is taken";
  EXPECT_EQ(maze_slide(m, maze_occupancy(m, {8, 14}), 8, 3), -1) << "blocked at once";
}

TEST(Photo, NeighbourTablesAndSwapSolutions) {
  EXPECT_EQ(one_based(photo_neighbours(0, 5, 3)), (std::vector<int>{2, 6}));
  EXPECT_EQ(one_based(photo_neighbours(6, 5, 3)), (std::vector<int>{2, 6, 8, 12}));
  EXPECT_EQ(one_based(photo_neighbours(14, 5, 3)), (std::vector<int>{10, 14}));
  EXPECT_EQ(one_based(photo_neighbours(15, 5, 4)), (std::vector<int>{11, 17}));
  EXPECT_EQ(one_based(photo_neighbours(19, 5, 4)), (std::vector<int>{15, 19}));
  EXPECT_EQ(one_based(photo_neighbours(4, 5, 3)), (std::vector<int>{4, 10})) << "no wrap to slot 6";
  EXPECT_TRUE(photo_swap_allowed(0, 14, 5, 3, false));
  EXPECT_FALSE(photo_swap_allowed(0, 14, 5, 3, true));
  for (bool nb : {false, true}) {
    std::vector<int> val = {4, 0, 3, 1, 2, 9, 5, 6, 7, 8, 14, 13, 12, 11, 10};
    for (const auto& [a, b] : photo_solution(val, 5, 3, nb)) {
      ASSERT_TRUE(photo_swap_allowed(val[size_t(a)], val[size_t(b)], 5, 3, nb));
      std::swap(val[size_t(a)], val[size_t(b)]);
    }
    EXPECT_TRUE(photo_solved(val)) << (nb ? "neighbour swaps" : "free swaps");
  }
}

TEST(GridSolver, ShippedBoardsAreSolvedOrKnownSkipOnly) {
  const check::GridSolve box = check::solve_box(build_box_board(fixed_box_level(), 8));
  EXPECT_EQ(box.kind, check::GridSolve::Solvable);
  EXPECT_EQ(box.text(), "solvable in 3 moves: right, right, right");
  const check::GridSolve maze = check::solve_maze(fixed_maze());
  EXPECT_EQ(maze.kind, check::GridSolve::Solvable);
  EXPECT_EQ(maze.moves, 8);
  const check::GridSolve rings = check::solve_button_rings({1, 7}, 12);
  EXPECT_EQ(rings.kind, check::GridSolve::SkipOnly) << rings.text();
  EXPECT_NE(rings.text().find("tile b1"), std::string::npos) << rings.text();
  const check::GridSolve hex = check::solve_hex();
  EXPECT_EQ(hex.kind, check::GridSolve::Solvable) << hex.text();
  // The hexagon's path replays to a solved board through the rule functions.
  std::vector<int> val = home(kHexSlots);
  for (const std::string& tap : hex.steps)
    val = walk(val, hex_rings()[size_t(val[size_t(std::stoi(tap.substr(1)) - 1)])]).val;
  EXPECT_GE(hex_placed(val), kHexNeeded) << hex.text();
  EXPECT_EQ(check::solve_photo(15, 3, false).moves, 14);
  // A bound too small to settle the board is said so.
  const check::GridSolve cut = check::solve_hex({.max_states = 50, .max_seconds = 1});
  EXPECT_EQ(cut.kind, check::GridSolve::Unsettled) << cut.text();
}

}  // namespace
}  // namespace lk::puzzles::grid
