// The shared button guard across a puzzle's success: the skip button held while the puzzle
// solves itself and closes its view must leave every button usable afterwards.
#include "game/puzzles/locks/FindSame.h"
#include "game/rooms/Property.h"
#include "integ_fixture.h"

namespace lk::test {
namespace {

// Both tests share this scene: two objects for the bar, a matching puzzle in view 20, and a plain
// view 21 that is opened afterwards to prove that spots and the close button still answer. Setting
// build after the base SetUp is early enough, because it is not run until the scene is made.
class PressGuard : public IntegFixture {
 protected:
  void SetUp() override {
    IntegFixture::SetUp();
    build = [this] {
      object(3, {-500, 300});
      object(7, {-400, 300});
      SceneNode& v = view(20);
      v.add<FindSame>().total_objects = 4;
      for (int i = 1; i <= 4; ++i) {
        SceneNode& c = v.add_child("b" + std::to_string(i));
        c.local_position = {-400.f + 80.f * float(i - 1), 0, 0};
        c.add_collider().size = {60, 60};
        c.add_sprite();
        // Integer division pairs neighbours: b1 and b2 get pic1, b3 and b4 get pic2, so tapping
        // them in order makes two matches.
        c.add<Property>().id = "pic" + std::to_string((i + 1) / 2);
        c.add_child("ans");
      }
      view(21).add_child("marker");
    };
  }
  float column_y() { return n("inventory").get<box_add>()->column_y(); }
};

TEST_F(PressGuard, SkipHeldPastTheSuccessLeavesCloseAndTheBarArrowsWorking) {
  struct Case {
    float hold;
    bool gate_closed;  // the input gate as the release finds it
    // Both holds outlast the 0.1 s to the solution. A hold of 0.15 s ends while the gate is still
    // closed for the success, one of 0.6 s after the view has gone and the gate is open again.
    const char* what;
  } cases[] = {{0.15f, true, "released after the test, before the view closes"},
               {0.6f, false, "released after the view closed"}};
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (first)
      boot_rooms();
    else
      reboot_rooms();
    first = false;
    play();
    // Two items on top of the four empty boxes make six, which puts the oldest out of sight and
    // gives the down arrow something to scroll.
    collect(3);
    collect(7);
    open(20);
    host.step_seconds(10.1f);
    ASSERT_TRUE(shown("zoom_container/skip"));
    SceneNode& skip = n("zoom_container/skip");
    const Vec3 skip_scale = skip.local_scale;

    host.press("zoom_container/skip");
    host.step_seconds(c.hold);
    EXPECT_TRUE(Global::code_arr[20]) << "the skip solves the puzzle 0.1 s after the press";
    EXPECT_EQ(Global::mouse_enabled, !c.gate_closed);
    EXPECT_EQ(view_open(20), c.gate_closed);
    host.release();
    host.step_seconds(0.6f);
    EXPECT_FALSE(view_open(20));
    EXPECT_TRUE(shown("Bg1"));
    EXPECT_TRUE(Global::mouse_enabled);
    EXPECT_EQ(Click_fun::clk_enable, 0) << "the guard is free again";
    EXPECT_EQ(skip.local_scale, skip_scale) << "the skip button is not left pressed";

    open(21);
    ASSERT_TRUE(view_open(21));
    close_view();
    EXPECT_FALSE(view_open(21)) << "zoom_close works";
    settle();

    const float top = column_y();
    arrow("ipanel_down");
    host.step_seconds(0.7f);
    EXPECT_NEAR(column_y(), top + box_add::kStep, 1e-4) << "the down arrow scrolls";
    arrow("ipanel_up");
    host.step_seconds(0.7f);
    EXPECT_NEAR(column_y(), top, 1e-4) << "the up arrow scrolls back";
  }
}

TEST_F(PressGuard, CloseHeldAcrossTheWinningMovesTestStillClosesLaterViews) {
  boot_rooms();
  play();
  open(20);
  for (int i = 1; i <= 4; ++i) {
    host.tap("zoom_container/zoom20/b" + std::to_string(i));
    // The second tap completes a pair and gets the longest wait. After the fourth only 0.05 s
    // pass, so the close button is already down when the winning pair is tested.
    host.step_seconds(i == 2 ? 1.05f : i == 4 ? 0.05f : 0.6f);
  }
  host.press("zoom_container/zoom_close");
  host.step_seconds(1.05f);
  ASSERT_TRUE(Global::code_arr[20]);
  EXPECT_FALSE(Global::mouse_enabled) << "the release meets the success's closed gate";
  host.release();
  host.step_seconds(0.6f);
  EXPECT_FALSE(view_open(20));
  EXPECT_TRUE(Global::mouse_enabled);
  EXPECT_EQ(Click_fun::clk_enable, 0);
  EXPECT_NEAR(n("zoom_container/zoom_close").local_scale.x, 100, 1e-3);

  open(21);
  ASSERT_TRUE(view_open(21));
  close_view();
  EXPECT_FALSE(view_open(21));
}

}  // namespace
}  // namespace lk::test
