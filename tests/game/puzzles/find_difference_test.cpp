// Find the difference: circles drawn on both sides from either spot or only from the right one,
// the solve after the last circle, leaving mid-fill, and taps through trigger colliders.
#include "game/puzzles/locks/Find_The_Difference.h"
#include "game/rooms/Property.h"
#include "puzzles_fixture.h"

namespace lk::test {
namespace {

class FindDifferenceTest : public PuzzlesFixture {
 protected:
  // View 60 with three differences: "a" + k on the left, "b" + k on the right, each with a circle.
  Find_The_Difference& pictures(bool two_sides) {
    SceneNode& v = view(60);
    Find_The_Difference& p = v.add<Find_The_Difference>();
    p.total_differences = 3;
    p.two_side_differences = two_sides;
    for (int k = 1; k <= 3; ++k)
      for (int side = 0; side < 2; ++side) {
        SceneNode& s = v.add_child((side == 0 ? "a" : "b") + std::to_string(k));
        s.local_position = {(side == 0 ? -400.f : 100.f) + 100.f * float(k), 0, 0};
        s.add_collider().size = {60, 60};
        s.add_child("circle").add_fill().fill_amount = 0;
      }
    return p;
  }
  float circle(const std::string& spot) { return n("zoom_container/zoom60/" + spot + "/circle").fill()->fill_amount; }
  void spot(const std::string& s) { host.tap("zoom_container/zoom60/" + s); }
};

TEST_F(FindDifferenceTest, EitherSpotCirclesBothAndTheLastOneSolves) {
  extra = [this] { pictures(true); };
  start_game();
  open(60);
  host.tap_at({0, -250});  // between the spots: nothing
  spot("a1");
  host.step_seconds(0.5f);
  EXPECT_FLOAT_EQ(circle("a1"), 1);
  EXPECT_FLOAT_EQ(circle("b1"), 1);
  host.step_seconds(0.1f);
  spot("b2");
  host.step_seconds(0.6f);
  spot("a1");  // already circled: harmless
  host.step_seconds(0.6f);
  spot("b3");
  host.step_seconds(0.55f);
  EXPECT_FALSE(Global::code_arr[60]);
  host.step_seconds(0.05f);
  EXPECT_TRUE(Global::code_arr[60]) << "0.6 s after the last tap";
  EXPECT_TRUE(Global::seen_arr[2]) << "every solve unlocks clue 2";
  host.step_seconds(0.3f);
  EXPECT_FALSE(view_open(60));
}

TEST_F(FindDifferenceTest, OneSidedSpotsLeavingMidFillAndTriggersAbove) {
  extra = [this] {
    pictures(false);
    // An inventory picture's trigger collider lying over b2 must not swallow the tap.
    SceneNode& pic = n("zoom_container/zoom60").add_child("item_pic");
    pic.local_position = {300, 0, 0};
    pic.add_collider() = BoxCollider{{80, 80}, {0, 0}, true, true};
    pic.add_sprite().sorting_order = 50;
  };
  start_game();
  open(60);
  spot("a1");
  host.step_seconds(0.6f);
  EXPECT_FLOAT_EQ(circle("b1"), 0) << "the left picture does not react";
  spot("b1");
  host.step_seconds(0.7f);
  EXPECT_FLOAT_EQ(circle("a1"), 1) << "the left circle is still drawn";
  host.tap_at(host.point_of(n("zoom_container/zoom60/b2")));
  host.step_seconds(0.7f);
  EXPECT_FLOAT_EQ(circle("b2"), 1) << "the tap reached the spot beneath the trigger";

  spot("b3");
  host.step_seconds(0.2f);
  close_view();
  host.step_seconds(0.6f);
  for (const char* s : {"a1", "b1", "a2", "b2", "a3", "b3"}) EXPECT_FLOAT_EQ(circle(s), 0) << s;
  EXPECT_FALSE(Global::code_arr[60]);
  open(60);
  spot("b1");
  host.step_seconds(0.7f);
  EXPECT_FLOAT_EQ(circle("a1"), 1) << "input is open again after the cut-short tap";
}

TEST_F(FindDifferenceTest, SkipSolvesWithoutCircles) {
  extra = [this] { pictures(true); };
  start_game();
  open(60);
  host.step_seconds(10);
  ASSERT_TRUE(skip_shown());
  host.tap("zoom_container/skip");
  host.step_seconds(0.1f);
  EXPECT_TRUE(Global::code_arr[60]);
  EXPECT_FLOAT_EQ(circle("a1"), 0);
}

}  // namespace
}  // namespace lk::test
