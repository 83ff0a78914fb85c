// The swap and jump boards' rules against the boards' own examples: the jump tables, the
// neighbour tables and their one-way links, the solved tests, the ring move, and the all-in-one
// texts with their faults (empty pieces, neighbours beyond the board, too many places, short
// answers, more empty places than places).
#include "game/puzzles/swap/swap_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lk::test {
namespace {

namespace sw = puzzles::swap;

// Gathers the target cells of a cell's jumps and sorts them, so the expectations hold whatever
// order the table lists its jumps in.
std::vector<int> targets(int cell) {
  std::vector<int> out;
  for (const sw::Jump& j : sw::peg_jumps(cell)) out.push_back(j.target);
  std::sort(out.begin(), out.end());
  return out;
}
// Looks up which cell the jump from one cell to another passes over. The result 0 means the table
// has no such jump; it cannot be mistaken for a cell, since cells count from 1.
int over(int from, int to) {
  for (const sw::Jump& j : sw::peg_jumps(from))
    if (j.target == to) return j.over;
  return 0;
}

// Cells are numbered row by row on a 7 x 7 board, so two steps right add 2, two steps down add 14
// and a diagonal adds 16. The jumped cell is the mean of both ends: 1 -> 17 passes over (1 + 17) /
// 2 = 9.
TEST(SwapRules, PegJumpTables) {
  EXPECT_EQ(targets(1), (std::vector<int>{3, 15, 17}));
  EXPECT_EQ(over(1, 3), 2);
  EXPECT_EQ(over(1, 15), 8);
  EXPECT_EQ(over(1, 17), 9);
  // Cell 25 is the centre, row 4 and column 4, so two steps fit in all eight directions.
  EXPECT_EQ(targets(25), (std::vector<int>{9, 11, 13, 23, 27, 37, 39, 41}));
  struct J {
    int to, over;
  };
  for (J j : {J{11, 18}, J{27, 26}, J{39, 32}, J{23, 24}, J{9, 17}, J{13, 19}, J{41, 33}, J{37, 31}})
    EXPECT_EQ(over(25, j.to), j.over) << "25 -> " << j.to;
  int three = 0, five = 0, eight = 0, total = 0;
  for (int c = 1; c <= 49; ++c) {
    const size_t n = sw::peg_jumps(c).size();
    total += int(n);
    three += n == 3;
    five += n == 5;
    eight += n == 8;
  }
  EXPECT_EQ(three, 16);
  EXPECT_EQ(five, 24);
  EXPECT_EQ(eight, 9);
  EXPECT_EQ(total, 240);
  EXPECT_TRUE(sw::peg_jumps(0).empty());
  EXPECT_TRUE(sw::peg_jumps(50).empty());
}

TEST(SwapRules, PegJumpsRemoveTheJumpedPegAndRefuseTheRest) {
  // The second argument lists the holes, so this board holds 47 pegs. Both jumps below start from
  // the same b: peg_jump returns a new board and leaves its input as it was.
  sw::PegBoard b = sw::peg_start(49, {33, 24});
  const auto diag = sw::peg_jump(b, 17, 33);
  ASSERT_TRUE(diag);
  EXPECT_FALSE(sw::has_cell(diag->pegs, 25));
  EXPECT_FALSE(sw::has_cell(diag->pegs, 17));
  EXPECT_TRUE(sw::has_cell(diag->pegs, 33));
  const auto straight = sw::peg_jump(b, 22, 24);
  ASSERT_TRUE(straight);
  EXPECT_FALSE(sw::has_cell(straight->pegs, 23));
  EXPECT_EQ(sw::peg_count(*straight), sw::peg_count(b) - 1);

  EXPECT_FALSE(sw::peg_jump(b, 17, 31)) << "target holds a peg";
  EXPECT_FALSE(sw::peg_jump(b, 33, 17)) << "no peg on the start cell";
  EXPECT_FALSE(sw::peg_jump(b, 18, 24)) << "not two cells away";
  // Here the target 33 is free, but the jumped cell 25 is a hole too, so there is no peg to take.
  EXPECT_FALSE(sw::peg_jump(sw::peg_start(49, {33, 25}), 17, 33)) << "nothing in between";
  // A board of 20 cells: cells 21 ... 49 are missing, neither pegs nor holes.
  sw::PegBoard small = sw::peg_start(20, {1});
  EXPECT_FALSE(sw::peg_jump(small, 15, 29)) << "the target cell does not exist";
  // The same small board still allows a jump that stays on it: 3 passes over 2 into the hole at 1.
  EXPECT_TRUE(sw::peg_jump(small, 3, 1));
  // Solved means a single peg is left: three cells less two holes leave one, while three holes
  // leave none.
  EXPECT_TRUE(sw::peg_solved(sw::peg_start(3, {1, 2})));
  EXPECT_FALSE(sw::peg_solved(sw::peg_start(3, {1, 2, 3})));
  // Of the three entries 0 and 60 are dropped and 5 becomes a hole, which leaves 49 - 1 = 48 pegs.
  EXPECT_EQ(sw::peg_count(sw::peg_start(49, {0, 60, 5})), 48) << "entries outside the board are ignored";
}

// A link is read from the row of the place the piece leaves, and the tables are not symmetric: 7
// lists 1, yet 1 does not list 7. Adding the missing direction to a table would allow moves the
// boards refuse.
TEST(SwapRules, NeighbourTablesAndTheirOneWayLinks) {
  struct L {
    // A reference, so a row of the case list does not copy a whole table.
    const sw::Table& t;
    int from, to;
    bool listed;
  };
  const sw::Table& p1 = sw::swap_puzzle1_table();
  const sw::Table& ce = sw::count_equal_table();
  const sw::Table& se = sw::swap_empty_table();
  const sw::Table& mv = sw::swap_move_jumps();
  // The rows with places 0 and -3 check that a number below the first place reads as not linked
  // instead of indexing the table.
  for (const L& l :
       {L{p1, 7, 1, true},   L{p1, 9, 1, true},   L{p1, 10, 2, true}, L{p1, 1, 7, false},  L{p1, 1, 2, true},
        L{p1, 2, 1, true},   L{p1, 2, 10, false}, L{p1, 14, 5, true}, L{ce, 5, 2, true},   L{ce, 5, 8, true},
        L{ce, 1, 5, false},  L{ce, 3, 4, false},  L{se, 11, 4, true}, L{se, 4, 11, false}, L{se, 17, 1, true},
        L{se, 1, 17, false}, L{se, 18, 17, true}, L{mv, 2, 8, true},  L{mv, 2, 3, false},  L{mv, 13, 5, true},
        L{p1, 16, 4, false}, L{p1, 0, 2, false},  L{p1, -3, 2, false}})
    EXPECT_EQ(sw::listed(l.t, l.from, l.to), l.listed) << l.from << " -> " << l.to;
  EXPECT_TRUE(sw::neighbours(mv, 1).empty()) << "a piece on place 1 cannot be selected";
  EXPECT_EQ(p1.size(), 16u);
  EXPECT_EQ(se.size(), 19u);
}

TEST(SwapRules, MagicSquareCountsRowsAndColumnsOnly) {
  // Tiles 9, 5, 1 / 2, 7, 6 / 4, 3, 8: diagonals 24 and 12, still solved.
  const sw::Vals solved = {3, 4, 8, 7, 2, 6, 5, 9, 1};
  // The entry at index k - 1 is the place of tile k, so the grid is read by inverting the list:
  // the last entry 1 puts tile 9 on place 1. Each row and column then sums to 15.
  EXPECT_TRUE(sw::magic_solved(solved));
  // In the starting order the rows sum to 6, 15 and 24.
  EXPECT_FALSE(sw::magic_solved(sw::start_vals(9)));
  EXPECT_FALSE(sw::magic_solved({3, 4, 8, 7, 2, 6, 5, 9}));
  EXPECT_FALSE(sw::magic_solved({3, 3, 8, 7, 2, 6, 5, 9, 1})) << "two tiles on one place";
}

TEST(SwapRules, RingMoveAndTheSwapMoveAnswer) {
  const auto& rings = sw::swap_move_rings();
  ASSERT_EQ(rings.size(), 5u);
  sw::Vals v = sw::start_vals(12);
  // A piece on a ring place goes to the place that follows it on the ring, here 3 -> 4 -> 10 -> 9
  // -> 3. The list index names the piece and the value its place, so the move changes values and
  // never reorders the list.
  const sw::Vals turned = sw::ring_move(v, rings[4]);
  EXPECT_EQ(turned[2], 4);   // b3: place 3 -> 4
  EXPECT_EQ(turned[3], 10);  // b4: 4 -> 10
  EXPECT_EQ(turned[9], 9);   // b10: 10 -> 9
  EXPECT_EQ(turned[8], 3);   // b9: 9 -> 3
  EXPECT_EQ(turned[0], 1) << "off the ring";
  // A ring place with no node standing on it moves nothing.
  const sw::Vals holes = sw::ring_move({1, 3}, rings[1]);
  EXPECT_EQ(holes, (sw::Vals{2, 4}));
  // Entry k - 1 is the place where piece k belongs. No entry equals its own position, so the
  // starting order counts 0.
  const std::vector<int> answer = {6, 8, 7, 5, 9, 11, 12, 10, 2, 3, 4, 1};
  EXPECT_EQ(sw::count_placed(answer, answer), 12);
  EXPECT_EQ(sw::count_placed(v, answer), 0);
  EXPECT_EQ(sw::count_placed({6, 8, 7}, {6, 8}), 2) << "nodes beyond the answer never count";
}

// Builds a board for tests that look at the result alone; the reported text problems are dropped.
// With the default zeros the board has no empty places and no limit on the judged pieces.
sw::AllInOne board(std::vector<std::string> paths, std::string answer, int empty = 0, int only = 0) {
  std::vector<sw::TextProblem> problems;
  return sw::read_all_in_one(paths, answer, empty, only, true, problems);
}

// A faulty term is left out and the terms after it close up, so "3,x,2" gives {3, 2}. One trailing
// comma is accepted in an answer but reported in a neighbour list, as the "2," case shows.
TEST(SwapRules, AllInOneTexts) {
  struct Case {
    std::vector<std::string> paths;
    std::string answer;
    std::vector<int> want_answer;
    size_t problems;
  };
  const std::vector<std::string> three = {"2,3", "1,3", "1,2"};
  for (const Case& c : {Case{three, "3,1,2,", {3, 1, 2}, 0}, Case{three, "3,1,2", {3, 1, 2}, 0},
                        Case{three, " 2, 3 ", {2, 3}, 0}, Case{three, "", {}, 0}, Case{three, "3,1,2,,", {3, 1, 2}, 1},
                        Case{three, "3,x,2", {3, 2}, 1}, Case{{"2,", "1", "1,2"}, "1,2,3", {1, 2, 3}, 1},
                        Case{{"2,9", "1", "1"}, "1,2,3", {1, 2, 3}, 1}, Case{{"", "1", "1"}, "1,2,3", {1, 2, 3}, 1}}) {
    std::vector<sw::TextProblem> problems;
    const sw::AllInOne b = sw::read_all_in_one(c.paths, c.answer, 0, 0, true, problems);
    EXPECT_EQ(b.answer, c.want_answer) << "answer \"" << c.answer << "\"";
    EXPECT_EQ(problems.size(), c.problems) << "answer \"" << c.answer << "\", paths " << c.paths[0];
    // The number of places comes from the number of path texts, so faults inside the texts do not
    // change it.
    EXPECT_EQ(b.places, 3);
  }
  std::vector<sw::TextProblem> problems;
  const sw::AllInOne big = sw::read_all_in_one(std::vector<std::string>(85, "1"), "", 0, 0, true, problems);
  // Texts beyond the limit of 79 places are cut off and reported.
  EXPECT_EQ(big.places, 79);
  EXPECT_FALSE(problems.empty());
  // The lists are indexed by place, starting at 1, so index 1 holds the neighbours read from the
  // first text.
  EXPECT_EQ(board({"2,9", "1", "1"}, "").paths[1], (std::vector<int>{2})) << "a neighbour beyond the board is left out";
}

TEST(SwapRules, AllInOneCountsIdsNoNodesAndPartialAnswers) {
  sw::AllInOne b = board(std::vector<std::string>(4, "1,2,3,4"), "2,1,3,4");
  // Nodes 1 and 2 look alike and stand on each other's places: both count, both glow.
  b.ids = {"red", "red", "", ""};
  sw::PlacedCount c = sw::count_all_in_one(b, {1, 2, 3, 4});
  EXPECT_EQ(c.count, 4);
  // Piece 1 belongs on place 2, where piece 2 stands, and the other way round. The list names the
  // piece found on each answer place, hence 2 before 1.
  EXPECT_EQ(c.glowing, (std::vector<int>{2, 1, 3, 4}));
  EXPECT_TRUE(sw::all_in_one_solved(b, c.count));
  b.ids = {"", "", "no", "0"};
  // Pieces 1 and 2 are still exchanged, but empty ids do not make them alike, so neither counts.
  // Piece 4 stands on 3 instead of 4, which leaves the "no" piece as the single one counted.
  c = sw::count_all_in_one(b, {1, 2, 4, 3});
  EXPECT_EQ(c.count, 1) << "\"no\" counts anywhere, \"0\" is no identity";
  EXPECT_EQ(c.glowing, std::vector<int>{}) << "a \"no\" node has no glow";

  sw::AllInOne nine = board(std::vector<std::string>(9, "1"), "1,2,3,4,9,9,9,9,9", 0, 4);
  EXPECT_EQ(nine.judged(), 4);
  // Pieces 5 to 8 are off their answer place 9, yet the board is solved because four pieces are
  // judged.
  EXPECT_TRUE(sw::all_in_one_solved(nine, sw::count_all_in_one(nine, sw::start_vals(9)).count));

  sw::AllInOne shorter = board(std::vector<std::string>(3, "1"), "1,2");
  EXPECT_EQ(sw::count_all_in_one(shorter, sw::start_vals(3)).count, 2) << "a short answer: node 3 is not placed";
  // Three places without an empty one require three placed pieces, which an answer of two terms
  // cannot supply.
  EXPECT_FALSE(sw::all_in_one_solved(shorter, 2));
  EXPECT_EQ(sw::count_all_in_one(board(std::vector<std::string>(3, "1"), ""), sw::start_vals(3)).count, 0)
      << "an empty answer counts nothing";

  // More empty places than places: the required count is not positive and never solves.
  sw::AllInOne all_empty = board(std::vector<std::string>(3, "1"), "1,2,3", 3);
  EXPECT_LE(all_empty.required(), 0);
  // A count of 0 would reach a requirement of 0 or less, so the solved test must also demand a
  // positive requirement.
  EXPECT_FALSE(sw::all_in_one_solved(all_empty, 0));
  EXPECT_EQ(board(std::vector<std::string>(5, "1"), "", 2).required(), 3);
}

// The mode is how_many_empty, changed in place on one board of three places in a row. The second
// and third arguments of may_trade are the moved piece and the piece it trades with, and the empty
// places are the highest numbered pieces.
TEST(SwapRules, AllInOneTradesByMode) {
  sw::AllInOne b = board({"2", "1,3", "2"}, "");
  const sw::Vals v = sw::start_vals(3);
  EXPECT_TRUE(b.may_trade(v, 1, 2));
  EXPECT_FALSE(b.may_trade(v, 1, 3)) << "mode 0: only listed places";
  EXPECT_FALSE(b.may_trade(v, 1, 1));
  b.how_many_empty = 1;
  EXPECT_TRUE(b.may_trade(v, 2, 3)) << "mode 1: a piece listed for the empty place b3";
  EXPECT_FALSE(b.may_trade(v, 1, 2)) << "mode 1 trades only with the empty place";
  b.how_many_empty = 2;
  EXPECT_TRUE(b.may_trade(v, 1, 2));
  EXPECT_FALSE(b.may_trade(v, 2, 3)) << "mode 2+: b2 is an empty place, not a piece";
  // Without paths the neighbour lists no longer matter: b1 may trade with the empty b3 although
  // neither lists the other.
  b.path_available = false;
  EXPECT_TRUE(b.may_trade(v, 1, 3));
}

}  // namespace
}  // namespace lk::test
