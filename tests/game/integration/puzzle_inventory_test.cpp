// Puzzles and the inventory bar together: a solved lock using up an item the player holds, and
// a container item opened from the bar over a puzzle.
#include "integ_fixture.h"

namespace lk::test {
namespace {

using PuzzleInventory = IntegFixture;

// One tap solves the lock, and the test then looks at two moments: just after the solution, when
// the save already holds it but item 15 is still in the bar, and after the half-second delay, when
// the item and the view are gone. A reboot then checks that the resumed state matches.
TEST_F(PuzzleInventory, ASolvedLockUsesUpAHeldItemAfterSavingItsProgress) {
  build = [this] {
    object(15, {-500, 300});
    object(3, {-400, 300});
    object(8, {-300, 300});
    // One button with two pictures starts at picture 0, so a single tap reaches picture 1, the
    // answer.
    NumberLock& l = lock(12, 1, 2, "1,");
    l.iobj_remove = "15";
    l.saw_another_hint = 40;
  };
  boot_rooms();
  play();
  collect(15);
  collect(3);
  collect(8);
  ASSERT_EQ(column_items(), (std::vector<int>{0, 0, 0, 0, 15, 3, 8}));
  Global::seen_arr[12] = true;
  open(12);
  ASSERT_TRUE(view_open(12));

  host.tap("zoom_container/zoom12/b1");
  // Long enough for the lock's test, short enough to stay ahead of the removal and the closing.
  host.step_seconds(0.2f);
  ASSERT_TRUE(Global::code_arr[12]) << dump_log();
  {
    const Global::SaveData d = saved();
    EXPECT_TRUE(d.code_arr[12]);
    EXPECT_TRUE(d.seen_arr[40]) << "the clue for another view is saved with the solution";
    EXPECT_EQ(d.inv_arr, (std::vector<int>{0, 0, 0, 0, 15, 3, 8})) << "the item has not left yet";
  }
  EXPECT_NE(picture(15), nullptr);
  EXPECT_TRUE(view_open(12));

  host.step_seconds(0.55f);  // the removal and the view's closing are both due 0.5 s after the test
  EXPECT_FALSE(view_open(12));
  EXPECT_TRUE(shown("Bg1"));
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 3, 8}));
  EXPECT_EQ(saved().inv_arr, Global::inv_arr);
  EXPECT_EQ(picture(15), nullptr);
  EXPECT_EQ(started("iobj_remove_snd"), 1);
  // The list is already shorter, but the boxes need this time to slide together, so the column is
  // measured only now.
  host.step_seconds(0.5f);
  EXPECT_EQ(column_items(), (std::vector<int>{0, 0, 0, 0, 3, 8}));
  const std::vector<float> ys = column_ys();
  for (size_t i = 0; i < ys.size(); ++i)
    EXPECT_NEAR(ys[i], -box_add::kStep * float(ys.size() - 1 - i), 1e-3) << "box " << i << ": the gap closed";
  host.step_seconds(2);
  // These two states are recorded instead of being compared with set values, so the check after
  // the reboot is that loading rebuilds what was last shown.
  const bool object_shown = n("Bg1/spot12/object").active_self();
  const bool panel_shown = n("Bg1/spot12/panel").active_self();

  reboot_rooms();
  resume();
  host.step_seconds(1);
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 3, 8}));
  EXPECT_EQ(column_items(), (std::vector<int>{0, 0, 0, 0, 3, 8}));
  const std::vector<float> ys2 = column_ys();
  ASSERT_EQ(ys2.size(), ys.size());
  for (size_t i = 0; i < ys.size(); ++i) EXPECT_NEAR(ys2[i], ys[i], 1e-3) << "box " << i;
  EXPECT_TRUE(Global::code_arr[12] && Global::seen_arr[40]);
  EXPECT_FALSE(n("Bg1/spot12").collider()->enabled) << "the solved spot no longer opens";
  EXPECT_EQ(n("Bg1/spot12/object").active_self(), object_shown);
  EXPECT_EQ(n("Bg1/spot12/panel").active_self(), panel_shown);
  EXPECT_FALSE(log_contains("inventry obj remove problem"));
}

TEST_F(PuzzleInventory, AContainerItemOpenedOverALockKeepsTheLockAsItWas) {
  build = [this] {
    object(20, {-500, 300});
    // With the answer "2,1," button 1 needs two presses and button 2 one. Button 1 is pressed once
    // before the container view and once after it, so the lock opens only if the first press was
    // kept.
    lock(12, 2, 4, "2,1,");
  };
  boot_rooms();
  play();
  collect(20);
  Global::seen_arr[12] = true;
  open(12);
  press(12, 1);
  ASSERT_EQ(button_picture(12, 1), 1);

  tap_item(20);
  EXPECT_TRUE(Global::inner_open);
  EXPECT_TRUE(shown("zoom_container/inner1"));
  EXPECT_FALSE(view_open(12)) << "the container view covers the lock";
  EXPECT_TRUE(Global::seen_arr[4]) << "the container's clue";
  settle();
  close_view();
  settle();
  EXPECT_FALSE(Global::inner_open);
  EXPECT_FALSE(shown("zoom_container/inner1"));
  ASSERT_TRUE(view_open(12));
  EXPECT_TRUE(Global::zoom);
  EXPECT_EQ(button_picture(12, 1), 1) << "the lock kept its entry";
  ASSERT_NE(picture(20), nullptr);
  EXPECT_TRUE(picture(20)->active_self()) << "the item is back in its box";

  press(12, 1);
  press(12, 2, 0.2f);
  EXPECT_TRUE(Global::code_arr[12]) << "the entry made before the container view counts";
  host.step_seconds(0.6f);
  EXPECT_FALSE(view_open(12));
  EXPECT_TRUE(shown("Bg1"));
  EXPECT_FALSE(Global::zoom);
}

TEST_F(PuzzleInventory, AContainerViewOpenedWhileTheLockTestsItsLastEntryLeavesNoDeadEnd) {
  build = [this] {
    object(20, {-500, 300});
    lock(12, 1, 2, "1,");
    view(13).add_child("marker");
  };
  boot_rooms();
  play();
  collect(20);
  Global::seen_arr[12] = true;
  open(12);
  host.tap("zoom_container/zoom12/b1");
  // A single step after the tap leaves the lock's test still to come, so the container view opens
  // between the last entry and its result.
  host.step();
  tap_item(20);  // drags ignore the input gate: the container opens before the lock's test
  ASSERT_TRUE(Global::inner_open);
  // One second covers the lock's test and the closing that would follow it half a second later.
  host.step_seconds(1);
  EXPECT_TRUE(Global::code_arr[12]);
  EXPECT_TRUE(shown("zoom_container/inner1")) << "the solved lock does not close the container view";
  EXPECT_FALSE(n("Bg1/spot12").collider()->enabled);
  EXPECT_FALSE(shown("Bg1")) << "the room stays covered while a view is open";

  // The views are left from the top down: the first close uncovers the lock's view, the second
  // returns to the room.
  close_view();
  settle();
  EXPECT_TRUE(view_open(12)) << "closing the container view returns to the view beneath it";
  close_view();
  settle();
  EXPECT_FALSE(Global::zoom || Global::inner_open);
  EXPECT_TRUE(shown("Bg1"));
  EXPECT_TRUE(Global::mouse_enabled);
  open(13);
  EXPECT_TRUE(view_open(13)) << "input works after the solved lock";
  close_view();
  EXPECT_FALSE(view_open(13));
}

}  // namespace
}  // namespace lk::test
