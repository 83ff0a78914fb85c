// The all-in-one board in its three modes, configured from texts: two-tap trades with spin,
// interchangeable pieces and their glow, the sliding mode and its refusal, pieces and empty
// places with the pulse paused for the pop, the trail pool and the clamped duration, the clue
// gate, input held after success, bad texts that still start the board, and the reset.
#include "game/puzzles/swap/Swap_All_in_One.h"
#include "swap_fixture.h"

namespace lk::test {
namespace {

class AllInOneTest : public SwapFixture {
 protected:
  // A line of `places` nodes in view 66, each place next to its neighbours.
  Swap_All_in_One& line(int places, std::string answer, int empty) {
    SceneNode& v = view(66);
    Swap_All_in_One& b = v.add<Swap_All_in_One>();
    for (int p = 1; p <= places; ++p) {
      piece(v, p, float(p - 1), 3);
      std::string path;
      if (p > 1) path += std::to_string(p - 1);
      if (p < places) path += (path.empty() ? "" : ",") + std::to_string(p + 1);
      b.path_arr.push_back(path);
    }
    b.answer = std::move(answer);
    b.how_many_empty = empty;
    b.self_puzzle = true;
    b.move_effect = false;
    view_button(v);
    return b;
  }
  Swap_All_in_One& puzzle() { return *n("zoom_container/zoom66").get<Swap_All_in_One>(); }
  void go(std::function<void()> setup) {
    extra = [this, setup] {
      setup();
      board_sounds();
    };
    start_game();
    open(66);
  }
};

TEST_F(AllInOneTest, ModeZeroTradesListedPairsSpinsAndHoldsInputAfterSuccess) {
  go([this] {
    Swap_All_in_One& b = line(4, "2,1,3,4,", 0);
    b.move_with_rot = true;
  });
  tap_piece(66, 1);
  tap_piece(66, 3);
  EXPECT_EQ(wrong(), 1) << "place 3 is not listed for place 1";
  EXPECT_FALSE(puzzle().mclip1);
  tap_piece(66, 1);
  tap_piece(66, 2);
  EXPECT_FALSE(Global::mouse_enabled) << "mode 0 closes the gate while the trade runs";
  host.step_seconds(0.15f);
  EXPECT_NE(n(path(66, 1)).local_euler.z, 0) << "the pieces spin";
  host.step_seconds(0.2f);
  EXPECT_FALSE(Global::code_arr[66]);
  host.step_seconds(0.05f);
  EXPECT_TRUE(Global::code_arr[66]) << "judged _moveDuration + 0.1 s after the tap";
  EXPECT_FLOAT_EQ(n(path(66, 1)).z_rotation(), 0) << "a full turn";
  EXPECT_FALSE(puzzle().move) << "no trade can start inside the success window";
  EXPECT_FALSE(Global::mouse_enabled);
  host.step_seconds(0.3f);
  EXPECT_FALSE(view_open(66));
  EXPECT_TRUE(Global::mouse_enabled);
}

TEST_F(AllInOneTest, InterchangeablePiecesNoNodesAndTheClueGateForTheGlow) {
  go([this] {
    Swap_All_in_One& b = line(4, "3,4,1,2", 0);
    b.self_puzzle = false;
    b.path_available = false;
    SceneNode& v = view(66);
    for (int k : {1, 3}) v.find_child("b" + std::to_string(k))->add<Property>().id = "shell";
    v.find_child("b4")->add<Property>().id = "no";
  });
  EXPECT_FALSE(skip_shown());
  tap_piece(66, 2);
  tap_piece(66, 4);  // any pair trades without the neighbour test
  host.step_seconds(0.45f);
  EXPECT_EQ(val(66, 2), 4);
  EXPECT_FALSE(glowing(66, 2)) << "no glow before the clue";
  EXPECT_FALSE(Global::code_arr[66]) << "b1 and b3 look alike and stand on each other's places, but the clue is unseen";
  EXPECT_NE(dump_log().find("cnt...4"), std::string::npos);
  EXPECT_TRUE(Global::mouse_enabled);

  Global::seen_arr[66] = true;
  tap_piece(66, 1);
  tap_piece(66, 3);
  host.step_seconds(0.45f);
  EXPECT_TRUE(Global::code_arr[66]);
  EXPECT_TRUE(glowing(66, 1));
  EXPECT_TRUE(glowing(66, 2));
  EXPECT_FALSE(glowing(66, 4)) << "a \"no\" node counts without a glow";
}

TEST_F(AllInOneTest, ModeOneSlidesListedPiecesIntoTheEmptyPlace) {
  go([this] { line(4, "1,2,4", 1); });
  tap_piece(66, 4);
  EXPECT_FALSE(puzzle().mclip1) << "tapping the empty place does nothing";
  tap_piece(66, 1);  // place 1 is not next to the empty place 4
  EXPECT_EQ(wrong(), 1);
  EXPECT_FALSE(puzzle().move);
  EXPECT_GT(n(path(66, 1)).local_scale.x, 1.0f) << "the refused piece pops";
  host.step_seconds(0.2f);
  EXPECT_TRUE(puzzle().move) << "input back 0.2 s after the refusal";
  EXPECT_TRUE(Global::mouse_enabled);
  tap_piece(66, 3);
  EXPECT_FALSE(Global::mouse_enabled);
  host.step_seconds(0.4f);
  EXPECT_EQ(val(66, 3), 4);
  EXPECT_EQ(puzzle().mclip2.get(), &n(path(66, 4))) << "the empty place stays";
  EXPECT_TRUE(Global::code_arr[66]);
}

TEST_F(AllInOneTest, ModeTwoMovesTheSelectedPieceOnWithSingleTaps) {
  Swap_All_in_One* board = nullptr;
  go([&] {
    board = &line(5, "4,5", 3);
    board->move_effect = true;
    board->_moveDuration = 50;
    SceneNode& ghost = host.scene().root().add_child("ghost_template");
    ghost.set_active(false);
    ghost.add_sprite();
    global->Move_effect_template = &ghost;
  });
  EXPECT_FLOAT_EQ(puzzle()._moveDuration, 5) << "clamped, with a line";
  EXPECT_NE(dump_log().find("_moveDuration"), std::string::npos);
  puzzle()._moveDuration = 0.3f;
  tap_piece(66, 2);
  tap_piece(66, 5);  // place 2 -> 5 is not listed
  EXPECT_EQ(wrong(), 1);
  EXPECT_EQ(puzzle().mclip1.get(), &n(path(66, 2))) << "the selection stays";
  host.step_seconds(0.2f);
  tap_piece(66, 3);
  host.step_seconds(0.1f);
  EXPECT_GT(n(path(66, 2)).local_scale.x, 1.2f) << "the pop, beyond the pulse";
  EXPECT_GT(puzzle().live_ghosts(), 0) << "a trail follows the moving piece";
  EXPECT_LE(puzzle().live_ghosts(), int(Swap_All_in_One::kTrailPool));
  host.step_seconds(0.3f);
  EXPECT_EQ(val(66, 2), 3);
  EXPECT_TRUE(Global::mouse_enabled) << "mode 2+ never holds the gate";
  for (int place : {4, 5}) {  // one tap each moves it on
    tap_piece(66, place == 4 ? 4 : 5);
    host.step_seconds(0.45f);
  }
  EXPECT_EQ(val(66, 2), 5);
  tap_piece(66, 1);
  for (int node : {3, 4, 5}) {
    // The empty node standing on the next place.
    tap_piece(66, node);
    host.step_seconds(0.45f);
  }
  EXPECT_EQ(val(66, 1), 4);
  EXPECT_TRUE(Global::code_arr[66]);
}

TEST_F(AllInOneTest, BadTextsStillStartTheBoardAndLeavingResetsIt) {
  go([this] {
    Swap_All_in_One& b = line(3, "3,1,2,,", 0);
    b.path_arr[1] = "1, x, 7";
  });
  for (int k = 1; k <= 3; ++k) {
    EXPECT_TRUE(n(path(66, k)).get<Property>()) << k;
    EXPECT_TRUE(n(path(66, k)).collider()) << k;
  }
  EXPECT_EQ(puzzle().answer_arr, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(puzzle().main_arr[2], std::vector<int>{1});
  EXPECT_NE(dump_log().find("path_arr[1]"), std::string::npos);
  tap_piece(66, 2);
  tap_piece(66, 1);
  host.step_seconds(0.1f);
  // zoom_close is refused while mode 0 holds the gate; a container view covering and a reset
  // by other means must still leave the board whole.
  close_view();
  EXPECT_TRUE(view_open(66));
  host.step_seconds(0.4f);
  EXPECT_EQ(val(66, 2), 1);
  close_view();
  host.step_seconds(0.1f);
  EXPECT_FALSE(view_open(66));
  EXPECT_EQ(val(66, 2), 2);
  EXPECT_EQ(n(path(66, 2)).local_position.x, -140.f);
  EXPECT_TRUE(puzzle().move);
}

TEST_F(AllInOneTest, ModeOneWithoutPlacesIgnoresTaps) {
  go([this] {
    SceneNode& v = view(66);
    Swap_All_in_One& b = v.add<Swap_All_in_One>();
    b.how_many_empty = 1;
    SceneNode& lone = piece(v, 1, 0, 0);
    lone.add<Property>();
    lone.add_collider().size = {60, 60};
  });
  tap_piece(66, 1);
  EXPECT_NE(dump_log().find("no empty place"), std::string::npos);
  EXPECT_TRUE(puzzle().move);
  EXPECT_TRUE(Global::mouse_enabled) << "nothing was started, so nothing holds the gate";
}

}  // namespace
}  // namespace lk::test
