#include "game/puzzles/rules/ring.h"

#include <gtest/gtest.h>

namespace lk::puzzles::rules {
namespace {

TEST(Ring, ClosedOneBasedTablesBecomeZeroBasedCycles) {
  struct Case {
    std::vector<int> table;
    std::vector<int> places;
  };
  const Case cases[] = {
      {{13, 14, 8, 3, 11, 13}, {12, 13, 7, 2, 10}},  // a tile-ring row, closing repeat dropped
      {{3, 4, 10, 9, 3}, {2, 3, 9, 8}},              // a swap-and-move ring
      {{7, 11, 13}, {6, 10, 12}},                    // no closing repeat: taken as it stands
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Ring::from_closed_one_based(c.table).places, c.places);
}

TEST(Ring, TurnMovesEveryContentOnePlaceForwardAndTheLastToTheFirst) {
  // Ring 4 of the swap-and-move board: places 3, 4, 10, 9 (1-based) go to 4, 10, 9, 3.
  Ring r = Ring::from_closed_one_based({3, 4, 10, 9, 3});
  Placement board(12);
  for (int i = 0; i < 12; ++i) board[i] = 100 + i;
  Placement out = turn(board, r);
  EXPECT_EQ(out[3], 102);
  EXPECT_EQ(out[9], 103);
  EXPECT_EQ(out[8], 109);
  EXPECT_EQ(out[2], 108);
  EXPECT_EQ(out[0], 100);  // off the ring: untouched
  EXPECT_EQ(*r.next(8), 2);
  EXPECT_FALSE(r.next(0).has_value());
  // Empty places (-1) travel like any content.
  board[3] = -1;
  EXPECT_EQ(turn(board, r)[9], -1);
}

TEST(Ring, ARingThroughAPlaceOffTheBoardIsRefused) {
  Ring r = Ring::from_closed_one_based({1, 2, 16, 1});
  Placement board = {1, 2, 3};
  EXPECT_EQ(turn(board, r), board);
}

}  // namespace
}  // namespace lk::puzzles::rules
