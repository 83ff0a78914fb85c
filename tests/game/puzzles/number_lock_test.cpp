// Number locks in their four kinds, played through their buttons: rotation with and without a
// top angle, cycling pictures, counted presses (and view 101's sums), the press sequence with
// its ring; the skip button and the clue gate; leaving the view and covering it.
#include "game/puzzles/locks/NumberLock.h"
#include "game/rooms/Property.h"
#include "puzzles_fixture.h"

namespace lk::test {
namespace {

// Each test puts its locks into the scene from the extra callback, lets start_game boot that
// scene, then taps nodes and steps host time by hand. Results are read from the lock's own entry,
// the scene nodes, the shared Global flags and the save file. A press only shows its outcome once
// time has been stepped past the test delay, so the waits in these tests are part of what they
// check.
class NumberLockTest : public PuzzlesFixture {
 protected:
  explicit NumberLockTest(PlatformId id = PlatformId::Other) : PuzzlesFixture(id) {}

  // A lock in view k with `buttons` buttons b1 ... (each with `pictures` picture children).
  NumberLock& lock(int k, int buttons, int pictures = 0) {
    // view(k) reuses the view if it exists and otherwise makes it hidden together with its spot,
    // so calling lock for a new number is enough to make it openable.
    SceneNode& v = view(k);
    NumberLock& l = v.add<NumberLock>();
    for (int i = 1; i <= buttons; ++i) {
      SceneNode& b = v.add_child("b" + std::to_string(i));
      // Buttons stand 50 apart with colliders 40 wide, so a tap at one centre cannot hit its
      // neighbour; the twelfth button ends up at x = 250.
      b.local_position = {-300.f + 50.f * float(i - 1), 0, 0};
      b.add_collider().size = {40, 40};
      b.add_sprite();
      // Only picture 0 starts active, so a fresh picture button counts as 0 and its first press
      // should show picture 1.
      for (int p = 0; p < pictures; ++p) b.add_child("pic" + std::to_string(p)).set_active(p == 0);
    }
    return l;
  }
  // A press of button i of view k, waited out past its 0.2 s test and guard.
  void press(int k, int i, float wait = 0.25f) {
    host.tap("zoom_container/zoom" + std::to_string(k) + "/b" + std::to_string(i));
    host.step_seconds(wait);
  }
  NumberLock& the_lock(int k) { return *n("zoom_container/zoom" + std::to_string(k)).get<NumberLock>(); }
  // The index of the first active child is the picture number; -1 means that no child is active.
  int shown_picture(const std::string& button) {
    SceneNode& b = n(button);
    for (size_t i = 0; i < b.child_count(); ++i)
      if (b.child(i)->active_self()) return int(i);
    return -1;
  }
};

TEST_F(NumberLockTest, RotationButtonsWrapAtTheTopAngleAndTheirStartCountsAsIt) {
  // The scene additions must be set before start_game, because the container that view(k) hangs
  // its nodes on is reached through the booted scene.
  extra = [this] {
    NumberLock& l = lock(12, 3);
    l.rot_angle = 90;
    l.answer = "180,270,270,";
    // A pos of 270 makes this button's top angle 270 instead of 0, although the node itself is
    // still drawn at 0.
    n("zoom_container/zoom12/b2").add<Property>().pos = 270;
    n("zoom_container/zoom12/b3").local_euler.z = -90;  // authored negative: reads as 270
  };
  start_game();
  Global::seen_arr[12] = true;
  open(12);
  host.step();
  EXPECT_EQ(the_lock(12).entry_text(), "0,270,270,") << "b2 at 0 counts as its top angle; -90 reads 270";

  struct Case {
    int button;
    std::vector<int> angles;
  };
  // With b2 counted as 270 at the start, its first press gives 90 and the cycle never shows 0: 90,
  // 180, 270, 90. Plain b1 does pass through 0. Neither run meets the answer, since b2 rests at 90
  // while b1 turns.
  for (const Case& c : {Case{2, {90, 180, 270, 90}}, Case{1, {90, 180, 270, 0}}}) {
    const std::string path = "zoom_container/zoom12/b" + std::to_string(c.button);
    for (size_t i = 0; i < c.angles.size(); ++i) {
      press(12, c.button);
      // val_arr is indexed by the button's own number, so b1 is at index 1.
      EXPECT_EQ(the_lock(12).val_arr[size_t(c.button)], c.angles[i]) << "b" << c.button << " press " << i + 1;
      EXPECT_NEAR(n(path).z_rotation(), float(c.angles[i]), 0.01f) << "b" << c.button << " press " << i + 1;
    }
  }
  // From b1 = 0 and b2 = 90, two presses bring b1 to 180 and one brings b2 to 180, one step short
  // of the answer; the next b2 press reaches 270 and opens the lock.
  press(12, 1);
  press(12, 1);
  press(12, 2);
  EXPECT_FALSE(Global::code_arr[12]);
  press(12, 2, 0.2f);
  EXPECT_EQ(the_lock(12).entry_text(), "180,270,270,");
  EXPECT_TRUE(Global::code_arr[12]);
}

TEST_F(NumberLockTest, CyclingPicturesWrapAndSuccessSavesBeforeTheViewCloses) {
  extra = [this] {
    lock(12, 2, 4).answer = "2,1,";
    NumberLock& l = lock(13, 1, 2);
    l.answer = "1,";
    l.iobj_remove = "5";
    l.saw_another_hint = 40;
  };
  start_game();
  Global::seen_arr[12] = Global::seen_arr[13] = true;
  open(12);
  // Four pictures wrap from 3 to 0, and the fifth press leaves b1 on picture 1. One more press
  // gives the 2 that the answer wants, and b2 then needs a single press for its 1.
  for (int expect : {1, 2, 3, 0, 1}) {
    press(12, 1);
    EXPECT_EQ(shown_picture("zoom_container/zoom12/b1"), expect);
  }
  press(12, 1);
  host.tap("zoom_container/zoom12/b2");
  host.step_seconds(0.2f);
  ASSERT_TRUE(Global::code_arr[12]);
  EXPECT_TRUE(saved().code_arr[12]) << "saved while the view is still open";
  EXPECT_TRUE(view_open(12));
  // This reaches 0.65 s after the tap; the closing is due at 0.2 + 0.5 = 0.7 s, between this check
  // and the next.
  host.step_seconds(0.45f);
  EXPECT_TRUE(view_open(12)) << "the view closes 0.5 s after the test";
  host.step_seconds(0.1f);
  EXPECT_FALSE(view_open(12));
  EXPECT_TRUE(shown("Bg1"));
  EXPECT_FALSE(n("Bg1/spot12").collider()->enabled);
  EXPECT_EQ(PuzzleAds::mid_calls, 0) << "interstitials are for Android";

  // The clue for another view is in the save written with the success.
  settle();
  open(13);
  press(13, 1, 0.2f);
  const Global::SaveData d = saved();
  EXPECT_TRUE(d.code_arr[13]);
  EXPECT_TRUE(d.seen_arr[40]);
}

TEST_F(NumberLockTest, CountedPressesAndTheSevenSumsOfView101) {
  extra = [this] {
    lock(12, 3).click_count = true;
    the_lock(12).answer = "2,0,1,";
    NumberLock& l = lock(101, 12);
    l.click_count = true;
    l.answer = "9,9,";  // never matched: only the sums open it
  };
  start_game();
  Global::seen_arr[12] = Global::seen_arr[101] = true;
  open(12);
  // The order of presses does not matter here: b1 twice, b2 not at all and b3 once make "2,0,1,".
  for (int b : {1, 3, 1}) press(12, b);
  EXPECT_TRUE(Global::code_arr[12]);
  // Lets the solved view close by itself, so that the spot of view 101 can be tapped.
  host.step_seconds(0.6f);

  open(101);
  // Slot 0 is padding so that the index is the button number. Button 12 needs just one press, so
  // the check inside the loop runs once, right before the press that must open the lock.
  const int counts[13] = {0, 1, 2, 3, 2, 3, 2, 4, 1, 3, 5, 3, 1};
  for (int b = 1; b <= 12; ++b)
    for (int i = 0; i < counts[b]; ++i) {
      if (b == 12) {
        EXPECT_FALSE(Global::code_arr[101]) << "the last sum is still off";
      }
      press(101, b);
    }
  EXPECT_TRUE(Global::code_arr[101]);
}

TEST_F(NumberLockTest, SequenceRingFillsPerRightPressAndEmptiesOnAWrongOne) {
  extra = [this] {
    NumberLock& l = lock(12, 3);
    l.order_click = true;
    l.loader = true;
    l.answer = "3,1,2,";
    for (int i = 1; i <= 3; ++i) {
      SceneNode& b = n("zoom_container/zoom12/b" + std::to_string(i));
      b.add_child("top");
      b.add_child("bot").set_active(false);
    }
    // The ring must start at 0, since the fill is compared with the share of right presses: 1/3
    // after one of three, 2/3 after two.
    n("zoom_container/zoom12").add_child("bg").add_child("loader").add_fill().fill_amount = 0;
  };
  start_game();
  open(12);
  SceneNode& ring = n("zoom_container/zoom12/bg/loader");
  // The clue unseen: each press is refused and starts the entry over.
  press(12, 3);
  EXPECT_TRUE(log_contains("Please Watch hint...12"));
  // A refused press must leave nothing behind, or the right sequence entered later would start
  // with an extra 3.
  EXPECT_TRUE(the_lock(12).val_get_arr.empty());
  host.step_seconds(0.5f);
  Global::seen_arr[12] = true;

  press(12, 3, 0.2f);
  EXPECT_FALSE(n("zoom_container/zoom12/b3/top").active_self());
  EXPECT_TRUE(n("zoom_container/zoom12/b3/bot").active_self());
  host.step_seconds(0.5f);
  EXPECT_NEAR(ring.fill()->fill_amount, 1.f / 3, 1e-4f);
  EXPECT_TRUE(Global::mouse_enabled);
  press(12, 1, 0.7f);
  EXPECT_NEAR(ring.fill()->fill_amount, 2.f / 3, 1e-4f);
  // After 3 and 1 the answer expects 2, so this 3 breaks the sequence. It does not count as the
  // first press of a new try either: the full 3, 1, 2 is entered again below.
  press(12, 3, 0.7f);  // wrong
  EXPECT_NEAR(ring.fill()->fill_amount, 0, 1e-4f);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(n("zoom_container/zoom12/b" + std::to_string(i) + "/top").active_self());
    EXPECT_FALSE(n("zoom_container/zoom12/b" + std::to_string(i) + "/bot").active_self());
  }
  press(12, 3, 0.7f);
  press(12, 1, 0.7f);
  press(12, 2, 0.2f);
  EXPECT_TRUE(Global::code_arr[12]);
  EXPECT_FLOAT_EQ(ring.get<Property>()->rot_val, 1) << "full, never past it";
}

// Runs the same fixture as Android, where the skip button and the interstitial call can be
// observed.
class AndroidNumberLockTest : public NumberLockTest {
 protected:
  AndroidNumberLockTest() : NumberLockTest(PlatformId::Android) {}
};

TEST_F(AndroidNumberLockTest, SkipWaitsForTheClueAndADoubleSkipSolvesOnce) {
  extra = [this] {
    lock(12, 1, 2).answer = "1,";
    view(13);
  };
  start_game();
  open(12);
  EXPECT_FALSE(skip_shown()) << "not offered before the clue";
  press(12, 1);
  EXPECT_FALSE(Global::code_arr[12]) << "a right entry before the clue does not count";
  EXPECT_TRUE(log_contains("Please Watch Hint....12"));
  close_view();
  settle();

  // The clue is marked as seen while the view is closed, so the next opening finds it seen and can
  // offer the skip without a wait.
  Global::seen_arr[12] = true;
  open(12);
  EXPECT_TRUE(skip_shown()) << "offered at once";
  // No button has been pressed since reopening, so the success can only come from the skip and not
  // from a matching entry.
  host.tap("zoom_container/skip");
  host.step_seconds(0.2f);
  EXPECT_TRUE(Global::code_arr[12]);
  host.tap("zoom_container/skip");  // again, after the button's guard, before the view closes
  host.step_seconds(0.2f);
  host.step_seconds(0.6f);
  EXPECT_FALSE(view_open(12));
  // A second success or a second closing would raise this count above one, so it guards against
  // both taps being handled in full.
  EXPECT_EQ(PuzzleAds::mid_calls, 1) << "one success, one closing";
}

TEST_F(NumberLockTest, ALateClosingLeavesAnotherOpenViewAlone) {
  extra = [this] {
    lock(12, 1, 2).answer = "1,";
    view(13);
  };
  start_game();
  Global::seen_arr[12] = true;
  open(12);
  host.tap("zoom_container/zoom12/b1");
  host.step_seconds(0.2f);
  ASSERT_TRUE(Global::code_arr[12]);
  // The lock keeps input open while its closing is pending: leave and open another view.
  host.step_seconds(0.05f);
  close_view();
  host.step_seconds(0.2f);
  open(13);
  ASSERT_TRUE(view_open(13));
  // The waits since the tap now add up to 0.2 + 0.05 + 0.2 + 0.3 = 0.75 s, past the 0.7 s at which
  // the closing of view 12 is due, while view 13 is the open one.
  host.step_seconds(0.3f);
  EXPECT_TRUE(view_open(13)) << "the late closing is not for this view";
  EXPECT_TRUE(Global::zoom);
  EXPECT_EQ(Global::current_zoom, 13);
  EXPECT_FALSE(Global::code_arr[13]);
  EXPECT_FALSE(n("Bg1/spot12").collider()->enabled) << "the lock's own spot still gets its solved look";
  EXPECT_FALSE(n("Bg1/spot12/panel").active_self());
}

TEST_F(NumberLockTest, LeavingResetsTheButtonsAndAContainerViewKeepsThem) {
  extra = [this] {
    NumberLock& l = lock(12, 2);
    l.rot_angle = 90;
    l.answer = "0,180,";
  };
  start_game();
  Global::seen_arr[12] = true;
  open(12);
  press(12, 2);
  // The container hides the lock's view without leaving it, so the entry must survive even though
  // the node was inactive for a while.
  open_container(12);
  close_view();  // closes the container: back to the view
  ASSERT_TRUE(view_open(12));
  EXPECT_EQ(the_lock(12).entry_text(), "0,90,");
  settle();
  close_view();
  settle();
  open(12);
  host.step();
  EXPECT_EQ(the_lock(12).entry_text(), "0,0,");
  EXPECT_NEAR(n("zoom_container/zoom12/b2").z_rotation(), 0, 0.01f);
  // Two presses reach 180 only if b2 really restarted at 0; from the old 90 they would end at 270
  // and the lock would stay shut.
  press(12, 2);
  press(12, 2);
  EXPECT_TRUE(Global::code_arr[12]);
}

}  // namespace
}  // namespace lk::test
