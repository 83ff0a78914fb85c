// The three swap boards and the swap-and-move board played through their pieces: each board's
// trading rule and solved test, refusals, the selection that stays on the board with empty
// places (its pulse paused for the pop), ring buttons and jumps into empty places, skips, and the
// reset on leaving with a move in flight.
#include "game/puzzles/swap/Count_Equal_Swap.h"
#include "game/puzzles/swap/Swap_Move.h"
#include "game/puzzles/swap/backup_Swap_Puzzle1.h"
#include "game/puzzles/swap/backup_swap_empty1.h"
#include "swap_fixture.h"

namespace lk::test {
namespace {

class SwapBoardsTest : public SwapFixture {
 protected:
  template <class T>
  T& board(int k, int nodes, int cols) {
    SceneNode& v = view(k);
    T& b = v.add<T>();
    for (int i = 1; i <= nodes; ++i) piece(v, i, float((i - 1) % cols), float((i - 1) / cols));
    view_button(v);
    return b;
  }
  template <class T>
  T& puzzle(int k) {
    return *n("zoom_container/zoom" + std::to_string(k)).get<T>();
  }
  void taps(int view, std::initializer_list<std::pair<int, int>> pairs, float wait) {
    for (auto [a, b] : pairs) {
      tap_piece(view, a);
      tap_piece(view, b);
      host.step_seconds(wait);
    }
  }
};

TEST_F(SwapBoardsTest, CountEqualTradesNeighboursUntilRowsAndColumnsSumToFifteen) {
  extra = [this] {
    board<Count_Equal_Swap>(62, 9, 3);
    board_sounds();
  };
  start_game();
  open(62);
  Count_Equal_Swap& b = puzzle<Count_Equal_Swap>(62);
  tap_piece(62, 1);
  tap_piece(62, 1);
  EXPECT_TRUE(b.mclip1) << "tapping the selected tile changes nothing";
  tap_piece(62, 9);
  EXPECT_EQ(wrong(), 1) << "place 9 is not a neighbour of place 1";
  EXPECT_FALSE(b.mclip1);
  EXPECT_EQ(val(62, 1), 1);

  taps(62, {{1, 2}, {2, 4}, {1, 3}, {8, 9}, {6, 8}, {1, 8}, {7, 9}}, 0.35f);
  EXPECT_FALSE(Global::code_arr[62]);
  tap_piece(62, 2);
  tap_piece(62, 9);
  EXPECT_FALSE(b.move);
  host.step_seconds(0.25f);
  EXPECT_FALSE(Global::code_arr[62]);
  host.step_seconds(0.05f);
  EXPECT_TRUE(Global::code_arr[62]) << "rows and columns 15, judged 0.3 s after the tap";
  EXPECT_EQ(moves(), 8);
  EXPECT_EQ(b.cnt_arr, (std::vector<int>{0, 4, 3, 8, 9, 5, 1, 2, 7, 6}));
}

TEST_F(SwapBoardsTest, SwapPuzzle1TradesOnlyFromTheFirstPiecesPlaceAndOnlySkipsWithItsAnswer) {
  extra = [this] {
    board<backup_Swap_Puzzle1>(63, 7, 7).total_objects = 7;
    board_sounds();
  };
  start_game();
  open(63);
  backup_Swap_Puzzle1& b = puzzle<backup_Swap_Puzzle1>(63);
  taps(63, {{1, 7}}, 0.35f);
  EXPECT_EQ(wrong(), 1) << "a piece on place 1 trades only with place 2";
  taps(63, {{7, 1}}, 0.35f);
  EXPECT_EQ(val(63, 7), 1) << "a piece on place 7 may trade with place 1";
  EXPECT_EQ(val(63, 1), 7);
  EXPECT_TRUE(b.move);
  EXPECT_FALSE(Global::code_arr[63]);
  host.step_seconds(10);
  ASSERT_TRUE(skip_shown());
  host.tap("zoom_container/skip");
  host.step_seconds(0.1f);
  EXPECT_TRUE(Global::code_arr[63]) << "the skip solves the board 0.1 s later";
}

TEST_F(SwapBoardsTest, EmptyPlacesBoardKeepsTheSelectionAndPausesThePulseForThePop) {
  extra = [this] {
    board<backup_swap_empty1>(64, 5, 5).total_objects = 5;
    board_sounds();
  };
  start_game();
  open(64);
  backup_swap_empty1& b = puzzle<backup_swap_empty1>(64);
  tap_piece(64, 3);
  EXPECT_FALSE(b.mclip1) << "an empty place with no piece selected: nothing";
  tap_piece(64, 1);
  tap_piece(64, 2);
  EXPECT_EQ(b.mclip1.get(), &n(path(64, 2))) << "tapping the other piece moves the selection";
  EXPECT_EQ(n(path(64, 1)).local_scale.x, 1.0f) << "the first piece is back at its recorded scale";
  tap_piece(64, 1);
  tap_piece(64, 3);  // place 1 -> 3: listed
  host.step_seconds(0.15f);
  EXPECT_GT(n(path(64, 1)).local_scale.x, 1.25f) << "the pop, beyond the pulse's 115 %";
  host.step_seconds(0.3f);
  EXPECT_FALSE(b.move);
  host.step_seconds(0.05f);
  EXPECT_TRUE(b.move) << "judged 0.5 s after the tap";
  EXPECT_EQ(val(64, 1), 3);
  EXPECT_EQ(b.mclip1.get(), &n(path(64, 1))) << "the piece stays selected";
  EXPECT_FALSE(b.mclip2);
  EXPECT_GE(n(path(64, 1)).local_scale.x, 1.0f);
  EXPECT_LE(n(path(64, 1)).local_scale.x, 1.15f) << "the pulse starts again from the recorded scale";

  tap_piece(64, 5);  // place 3 -> 5: not listed
  EXPECT_EQ(wrong(), 1);
  EXPECT_FALSE(b.move) << "input is refused for 0.5 s";
  host.step_seconds(0.5f);
  EXPECT_TRUE(b.move);
  EXPECT_EQ(b.mclip1.get(), &n(path(64, 1))) << "the selection stays";
  tap_piece(64, 4);  // one tap moves the selected piece on (place 3 -> 4)
  host.step_seconds(0.55f);
  EXPECT_EQ(val(64, 1), 4);
  EXPECT_FALSE(Global::code_arr[64]) << "the fixed answer of zeros is never met";

  tap_piece(64, 3);  // place 4 -> 3 (where b4 stands now is 3)
  close_view();      // leave with the move in flight
  host.step_seconds(1);
  EXPECT_EQ(val(64, 1), 1);
  EXPECT_EQ(n(path(64, 1)).local_position.x, -210.f);
  EXPECT_EQ(n(path(64, 1)).local_scale.x, 1.0f);
  EXPECT_TRUE(b.move);
  EXPECT_FALSE(b.mclip1);
}

class SwapMoveTest : public SwapBoardsTest {
 protected:
  // Twelve board nodes (b9 ... b12 empty) and four ring buttons.
  Swap_Move& swap_move(int nodes = 12) {
    Swap_Move& m = board<Swap_Move>(65, nodes, 4);
    m.total_objects = nodes;
    m.how_many_empty = 4;
    m.total_buttons = 4;
    SceneNode& v = view(65);
    for (int k = 1; k <= 5; ++k) {
      SceneNode& btn = v.add_child("btn" + std::to_string(k == 5 ? 7 : k));
      btn.local_position = {-250.f + 100.f * float(k), -300, 0};
      btn.add_collider().size = {60, 60};
    }
    v.find_child("btn7")->add<Property>();  // a button whose name gives no ring
    return m;
  }
  void ring(int k) { host.tap("zoom_container/zoom65/btn" + std::to_string(k)); }
};

TEST_F(SwapMoveTest, RingButtonsTurnTheirRingAndPiecesJumpIntoListedEmptyPlaces) {
  extra = [this] {
    swap_move();
    board_sounds();
  };
  start_game();
  open(65);
  Swap_Move& m = puzzle<Swap_Move>(65);
  tap_piece(65, 6);  // place 6 lists 12, where the empty b12 stands
  ring(4);
  EXPECT_EQ(val(65, 3), 4);
  EXPECT_EQ(val(65, 4), 10);
  EXPECT_EQ(val(65, 10), 9);
  EXPECT_EQ(val(65, 9), 3);
  EXPECT_FALSE(m.move);
  EXPECT_EQ(m.mclip1.get(), &n(path(65, 6))) << "a ring move keeps the selection";
  host.step_seconds(0.45f);
  EXPECT_FALSE(m.move);
  host.step_seconds(0.05f);
  EXPECT_TRUE(m.move) << "judged 0.5 s after the press";
  EXPECT_EQ(n(path(65, 9)).local_position.x, n(path(65, 3)).local_position.x - 70.f) << "b9 stands on place 3";

  tap_piece(65, 12);
  host.step_seconds(0.35f);
  EXPECT_EQ(val(65, 6), 12);
  EXPECT_EQ(val(65, 12), 6);

  tap_piece(65, 1);  // no jump targets from place 1
  EXPECT_EQ(wrong(), 1);
  tap_piece(65, 2);  // place 2 lists 8, which holds a piece: select, then the piece itself
  tap_piece(65, 2);
  EXPECT_EQ(wrong(), 2) << "tapping the selected piece again drops it";
  EXPECT_FALSE(m.mclip1);
  ring(7);
  EXPECT_TRUE(m.move);
  EXPECT_NE(dump_log().find("\"btn7\" names no ring"), std::string::npos);
}

TEST_F(SwapMoveTest, ARingThroughMissingNodesIsRefusedAndTheDefaultAnswerSolves) {
  extra = [this] {
    swap_move(10);
    board_sounds();
  };
  start_game();
  open(65);
  Swap_Move& m = puzzle<Swap_Move>(65);
  ring(3);  // places 11 and 12 hold no board node on a board of 10
  EXPECT_TRUE(m.move) << "the board stays playable";
  EXPECT_NE(dump_log().find("ring 3 names place 11"), std::string::npos);

  // The default answer: b1 ... b8 on 6, 8, 7, 5, 9, 11, 12, 10 and b9 ... b12 on 2, 3, 4, 1.
  EXPECT_EQ(puzzles::swap::count_placed({6, 8, 7, 5, 9, 11, 12, 10, 2, 3, 4, 1}, m.ans_arr), 12);
}

TEST_F(SwapMoveTest, LeavingMidRingRestoresTheBoard) {
  extra = [this] {
    swap_move();
    board_sounds();
  };
  start_game();
  open(65);
  ring(1);
  host.step_seconds(0.2f);
  close_view();
  host.step_seconds(1);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(val(65, k), k);
  EXPECT_EQ(n(path(65, 1)).local_position.x, -210.f);
  EXPECT_TRUE(puzzle<Swap_Move>(65).move);
}

}  // namespace
}  // namespace lk::test
