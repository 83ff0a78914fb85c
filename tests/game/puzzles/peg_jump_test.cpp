// The peg jump played through its cells: the glow of legal targets, legal and illegal jumps, the
// clue gate, the reset on leaving (also mid-move and mid-flip), two boards in one game, and the
// save written before the view closes.
#include "game/puzzles/swap/Swap_Puzzle2.h"
#include "swap_fixture.h"

namespace lk::test {
namespace {

class PegJumpTest : public SwapFixture {
 protected:
  // Pegs on cells 17, 25 and 41 of view k (a diagonal line); every other cell starts empty.
  Swap_Puzzle2& board(int k) {
    SceneNode& v = view(k);
    Swap_Puzzle2& b = v.add<Swap_Puzzle2>();
    for (int c = 1; c <= 49; ++c) {
      piece(v, c, float((c - 1) % 7), float((c - 1) / 7));
      if (c != 17 && c != 25 && c != 41) b.hiden_path.push_back(c);
    }
    view_button(v);
    return b;
  }
  void build() {
    extra = [this] {
      board(60);
      board(61);
      board_sounds();
    };
    start_game();
  }
  bool peg(int k, int view = 60) { return n(path(view, k)).sprite()->enabled; }
  Swap_Puzzle2& puzzle(int k = 60) { return *n("zoom_container/zoom" + std::to_string(k)).get<Swap_Puzzle2>(); }
};

TEST_F(PegJumpTest, GlowsLegalTargetsJumpsAndRefuses) {
  build();
  Global::seen_arr[60] = true;
  open(60);
  tap_piece(60, 17);
  EXPECT_TRUE(glowing(60, 33)) << "over the peg on 25 into the empty 33";
  EXPECT_FALSE(glowing(60, 31)) << "nothing to jump over on 24";
  EXPECT_FALSE(glowing(60, 1));
  EXPECT_EQ(audio.started_count("clk_snd"), 1);
  host.step_seconds(0.4f);
  EXPECT_GT(n(path(60, 17)).local_scale.x, 1.05f) << "the pulse";
  tap_piece(60, 17);  // the selected peg again: selected afresh from its recorded scale
  EXPECT_EQ(audio.started_count("clk_snd"), 2);
  EXPECT_LT(n(path(60, 17)).local_scale.x, 1.02f);
  EXPECT_TRUE(glowing(60, 33));

  tap_piece(60, 31);  // illegal: the selection is dropped and the board stays
  EXPECT_EQ(wrong(), 1);
  EXPECT_FALSE(puzzle().mclip1);
  EXPECT_FALSE(glowing(60, 33));
  EXPECT_TRUE(peg(17));
  EXPECT_TRUE(peg(25));

  tap_piece(60, 17);
  tap_piece(60, 33);
  EXPECT_FALSE(peg(25)) << "the jumped peg vanishes at once";
  EXPECT_FALSE(puzzle().move);
  host.step_seconds(0.3f);
  EXPECT_TRUE(puzzle().move);
  EXPECT_EQ(val(60, 17), 33);
  EXPECT_EQ(val(60, 33), 17);
  EXPECT_EQ(n(path(60, 17)).local_position.x, n(path(60, 41)).local_position.x - 70.f) << "the peg stands on 33";

  tap_piece(60, 41);  // 41 over the peg now on 33 (node b17) into 25
  tap_piece(60, 25);
  host.step_seconds(0.25f);
  EXPECT_FALSE(Global::code_arr[60]);
  host.step_seconds(0.05f);
  EXPECT_TRUE(Global::code_arr[60]) << "one peg left, judged 0.3 s after the tap";
  EXPECT_TRUE(view_open(60));
  EXPECT_TRUE(saved().code_arr[60]) << "saved before the view closes";
  host.step_seconds(0.3f);
  EXPECT_FALSE(view_open(60));

  // The second board is its own: it takes input although the first one is solved.
  open(61);
  tap_piece(61, 17);
  EXPECT_TRUE(puzzle(61).mclip1);
  EXPECT_TRUE(puzzle(61).move);
  EXPECT_FALSE(puzzle(61).skip_val);
}

TEST_F(PegJumpTest, TheClueGateAndTheResetOnLeaving) {
  build();
  open(60);
  EXPECT_FALSE(skip_shown());
  host.step_seconds(10.1f);
  EXPECT_FALSE(skip_shown()) << "no skip before the clue is seen";
  tap_piece(60, 17);
  tap_piece(60, 33);
  host.step_seconds(0.35f);
  tap_piece(60, 41);
  tap_piece(60, 25);
  host.step_seconds(0.35f);
  EXPECT_FALSE(Global::code_arr[60]) << "solved before the clue: nothing recorded";
  EXPECT_TRUE(puzzle().move) << "input comes back";
  EXPECT_NE(dump_log().find("Please Watch Hint....60"), std::string::npos);

  close_view();
  for (int c : {17, 25, 41}) EXPECT_TRUE(peg(c)) << c;
  EXPECT_FALSE(peg(33));
  EXPECT_EQ(val(60, 17), 17);

  // Leave in the middle of a jump and of a flip: a later test finds nothing, the cells stand
  // where they started, unrotated, and input is open.
  host.step_seconds(0.3f);
  open(60);
  tap_piece(60, 17);
  host.tap("zoom_container/zoom60/view");
  host.step_seconds(0.3f);
  EXPECT_NE(n(path(60, 33)).local_euler.z, 0) << "the flip runs";
  tap_piece(60, 33);
  close_view();
  host.step_seconds(1.0f);
  EXPECT_EQ(n(path(60, 33)).local_euler.z, 0);
  EXPECT_EQ(val(60, 17), 17);
  EXPECT_EQ(val(60, 33), 33);
  EXPECT_TRUE(peg(25));
  EXPECT_EQ(n(path(60, 17)).local_position.x, -70.f);
  EXPECT_TRUE(puzzle().move);
}

TEST_F(PegJumpTest, HiddenCellsOutsideTheBoardAreSkipped) {
  extra = [this] {
    Swap_Puzzle2& b = board(60);
    b.hiden_path.push_back(70);
    n("zoom_container/zoom60/b49").set_name("gone");  // a missing cell
    b.hiden_path.push_back(49);
  };
  start_game();
  open(60);
  EXPECT_NE(dump_log().find("no cell \"b70\""), std::string::npos);
  EXPECT_FALSE(puzzle().board().cells & (uint64_t(1) << 48)) << "a missing cell is no hole";
}

}  // namespace
}  // namespace lk::test
