// The input gate between puzzles: a late open_fun of a puzzle whose view is no longer open must
// not reopen input inside another puzzle's success window.
#include "game/puzzles/locks/NumberLock.h"
#include "game/puzzles/locks/rot_puzzle.h"
#include "puzzles_fixture.h"

namespace lk::test {
namespace {

class FrameGate : public PuzzlesFixture {
 protected:
  // View 12: a number lock of one button, answer "1,". View 40: a dial whose answer "0," is
  // right at once, with its OK control.
  void build_views() {
    SceneNode& v12 = view(12);
    v12.add<NumberLock>().answer = "1,";
    SceneNode& b = v12.add_child("b1");
    b.add_collider().size = {40, 40};
    b.add_sprite();
    for (int i = 0; i < 2; ++i) b.add_child("pic" + std::to_string(i)).set_active(i == 0);
    SceneNode& v40 = view(40);
    SceneNode& dial = v40.add_child("dial");
    rot_puzzle& p = v40.add<rot_puzzle>();
    p.answer = "0,";
    p.round_mc = &dial;
    p.mclip = &dial;
    SceneNode& ok = v40.add_child("ok");
    ok.local_position = {200, -200, 0};
    ok.add_collider().size = {80, 80};
    TapOp& t = ok.add<TapOp>();
    t.target.node = &v40;
    t.target.behaviour = "rot_puzzle";
    t.target.operation = "ok_fun";
  }
};

TEST_F(FrameGate, ALateOpeningForAClosedViewKeepsAnotherPuzzlesSuccessWindowShut) {
  extra = [this] { build_views(); };
  start_game();
  Global::seen_arr[12] = Global::seen_arr[40] = true;
  open(12);
  host.tap("zoom_container/zoom12/b1");
  host.step_seconds(0.2f);
  ASSERT_TRUE(Global::code_arr[12]);  // its open_fun follows 0.5 s later
  host.step_seconds(0.03f);
  close_view();
  host.step_seconds(0.22f);
  open(40);
  ASSERT_TRUE(view_open(40));
  host.tap("zoom_container/zoom40/ok");
  host.step();
  ASSERT_TRUE(Global::code_arr[40]);
  EXPECT_FALSE(Global::mouse_enabled) << "the dial's success closes the gate for 0.3 s";

  host.step_seconds(0.22f);  // the lock's late open_fun has run by now
  EXPECT_FALSE(n("Bg1/spot12").collider()->enabled) << "the lock's spot has its solved look";
  EXPECT_FALSE(Global::mouse_enabled) << "the lock's late opening reopened input inside the dial's window";
  EXPECT_TRUE(view_open(40));

  host.step_seconds(0.1f);
  EXPECT_FALSE(view_open(40));
  EXPECT_TRUE(Global::mouse_enabled) << "the dial's own closing reopens input";
}

}  // namespace
}  // namespace lk::test
