// Memory pairs and the shared puzzle lifecycle seen through them: pair and mismatch timings, the
// skip button's 10 s rule (also for a visit cut short and in another view), skipping, leaving
// and covering the view, a success that closes the input gate for good until the view shuts, and
// no skip for a puzzle solved under a container view.
#include "game/puzzles/locks/FindSame.h"
#include "game/puzzles/locks/Find_The_Difference.h"
#include "game/rooms/Property.h"
#include "puzzles_fixture.h"

namespace lk::test {
namespace {

class FindSameTest : public PuzzlesFixture {
 protected:
  // Ten cards in view 20: b1/b2 show "sun", b3/b4 "moon", ... (pairs in order).
  void cards() {
    SceneNode& v = view(20);
    v.add<FindSame>();
    for (int i = 1; i <= 10; ++i) {
      SceneNode& c = v.add_child("b" + std::to_string(i));
      c.local_position = {-400.f + 80.f * float(i - 1), 0, 0};
      c.add_collider().size = {60, 60};
      c.add_sprite();
      c.add<Property>().id = "pic" + std::to_string((i + 1) / 2);
      c.add_child("ans");
    }
  }
  void card(int i) { host.tap("zoom_container/zoom20/b" + std::to_string(i)); }
  float face(int i) { return n("zoom_container/zoom20/b" + std::to_string(i) + "/ans").local_scale.x; }
  FindSame& puzzle() { return *n("zoom_container/zoom20").get<FindSame>(); }
};

TEST_F(FindSameTest, PairsStayUpMismatchesTurnBackAndTheLastPairSolves) {
  extra = [this] { cards(); };
  start_game();
  open(20);
  card(1);
  EXPECT_TRUE(puzzle().move) << "input stays open after the first card";
  host.step_seconds(0.6f);
  EXPECT_FLOAT_EQ(face(1), 1) << "the face shows once the card stands on edge";
  card(2);
  EXPECT_FALSE(puzzle().move);
  host.step_seconds(0.95f);
  EXPECT_FALSE(puzzle().move);
  host.step_seconds(0.05f);
  EXPECT_TRUE(puzzle().move) << "a pair reopens input 1 s after the second tap";
  EXPECT_FLOAT_EQ(face(1), 1);
  EXPECT_FLOAT_EQ(face(2), 1);

  card(3);
  card(5);
  host.step_seconds(2.05f);
  EXPECT_FALSE(puzzle().move);
  host.step_seconds(0.05f);
  EXPECT_TRUE(puzzle().move) << "a mismatch reopens input 2.1 s after the second tap";
  EXPECT_FLOAT_EQ(face(3), 0);
  EXPECT_FLOAT_EQ(face(5), 0);
  EXPECT_FLOAT_EQ(n("zoom_container/zoom20/b3").local_euler.y, 0);

  card(1);  // matched: no effect
  EXPECT_TRUE(puzzle().move);
  for (int i = 3; i <= 9; i += 2) {
    card(i);
    card(i + 1);
    host.step_seconds(1.05f);
  }
  EXPECT_TRUE(Global::code_arr[20]);
  EXPECT_FALSE(Global::mouse_enabled) << "input waits for the view to close";
  EXPECT_TRUE(view_open(20));
  host.step_seconds(0.3f);
  EXPECT_FALSE(view_open(20));
  EXPECT_TRUE(Global::mouse_enabled);
  EXPECT_FALSE(Global::zoom);
}

TEST_F(FindSameTest, SkipIsOfferedAfterTenSecondsOnlyWhileThePuzzleShows) {
  extra = [this] {
    cards();
    view(21).add<Find_The_Difference>().Skip = false;
  };
  start_game();
  // A visit cut short: the call left behind fires while the room shows, and nothing appears.
  open(20);
  host.step_seconds(5);
  close_view();
  host.step_seconds(5.1f);
  EXPECT_FALSE(skip_shown());

  // Coming back within 10 s: the earlier call shows the button early.
  open(20);
  host.step_seconds(3);
  close_view();
  settle();
  open(20);
  host.step_seconds(6.8f);
  EXPECT_TRUE(skip_shown()) << "the first visit's call, 10 s after it";
  close_view();
  settle();

  // A call left over from view 20 does not show the skip button of a view whose puzzle has none.
  open(20);
  host.step_seconds(5);
  close_view();
  settle();
  open(21);
  host.step_seconds(5);
  EXPECT_FALSE(skip_shown());
}

TEST_F(FindSameTest, SkipSolvesAfterATenthAndHoldsInputThroughTheSuccess) {
  extra = [this] { cards(); };
  start_game();
  open(20);
  host.step_seconds(10);
  ASSERT_TRUE(skip_shown());
  // A scroll button released just before the success must not reopen input inside it.
  host.tap("inventory/ipanel_down");
  host.step();
  host.tap("zoom_container/skip");
  host.step_seconds(0.05f);
  EXPECT_FALSE(Global::code_arr[20]);
  host.step_seconds(0.05f);
  EXPECT_TRUE(Global::code_arr[20]) << "solved 0.1 s after the press, no cards turned";
  EXPECT_FALSE(Global::mouse_enabled);
  host.step_seconds(0.15f);
  EXPECT_FALSE(Global::mouse_enabled) << "the earlier release's reopening was cancelled";
  host.step_seconds(0.15f);
  EXPECT_FALSE(view_open(20));
  EXPECT_TRUE(Global::mouse_enabled);
  EXPECT_FALSE(skip_shown());
}

TEST_F(FindSameTest, LeavingTurnsEveryCardDownAndAContainerViewKeepsThem) {
  extra = [this] { cards(); };
  start_game();
  open(20);
  card(1);
  card(2);
  host.step_seconds(1.05f);
  card(3);
  host.step_seconds(1);
  open_container(20);
  close_view();
  ASSERT_TRUE(view_open(20));
  EXPECT_EQ(n("zoom_container/zoom20/b1").get<Property>()->pro, 1) << "the matched pair is kept";
  EXPECT_FLOAT_EQ(face(3), 1);
  settle();

  // Leave while a pair is being tested: the pending test of that visit does nothing.
  card(5);
  host.step_seconds(0.3f);
  close_view();
  settle();
  open(20);
  host.step_seconds(1.5f);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_FLOAT_EQ(face(i), 0) << "card " << i;
    EXPECT_EQ(n("zoom_container/zoom20/b" + std::to_string(i)).get<Property>()->pro, 0) << "card " << i;
  }
  EXPECT_TRUE(puzzle().move);
  card(1);
  card(2);
  host.step_seconds(1.05f);
  EXPECT_EQ(n("zoom_container/zoom20/b2").get<Property>()->pro, 1) << "the puzzle plays again";
}

TEST_F(FindSameTest, APuzzleSolvedUnderAContainerViewOffersNoSkipWhenShownAgain) {
  extra = [this] { cards(); };
  start_game();
  open(20);
  for (int i = 1; i <= 9; i += 2) {
    card(i);
    card(i + 1);
    host.step_seconds(i < 9 ? 1.05f : 0.3f);
  }
  open_container(20);
  host.step_seconds(1.5f);
  ASSERT_TRUE(Global::code_arr[20]);
  close_view();
  ASSERT_TRUE(view_open(20)) << "the solved puzzle shows again under the closed container";
  // Both the first visit's call (10 s after it began) and this one's would be due by now.
  host.step_seconds(10.5f);
  EXPECT_FALSE(skip_shown());
  EXPECT_TRUE(Global::mouse_enabled);
  close_view();
  EXPECT_FALSE(view_open(20));
}

}  // namespace
}  // namespace lk::test
