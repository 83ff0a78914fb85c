// The ending reached through the bar while other inventory work is still pending, and what the
// next run offers.
#include <cmath>

#include "integ_fixture.h"

namespace lk::test {
namespace {

using EndingSeams = IntegFixture;

// The pick-up of item 5 starts item 15's delayed removal, and item 3 is used on board1 inside that
// delay, so two removals overlap on one bar. After the four empty boxes the list goes from 15, 3,
// 7, 5 to 7, 5, and only then does using item 7 on board9 end the game.
TEST_F(EndingSeams, AnItemUsedWhileARemovalIsPendingThenTheFinalTargetEndsAGameThatIsNotResumable) {
  build = [this] {
    object(15, {-500, 300});
    object(3, {-400, 300});
    object(7, {-300, 300});
    object(5, {-200, 300}).iobj_remove = "15";
    target("board1", {-300, -150}, {3});
    target("board9", {300, -150}, {7}).char_scale = 2;
  };
  boot_rooms();
  play();
  for (int k : {15, 3, 7}) collect(k);
  host.tap("Bg1/obj5");
  // This wait must stay under the half-second removal delay, or item 15 would be gone before item
  // 3 is used.
  host.step_seconds(0.1f);
  ASSERT_EQ(Global::remove_iobj, 15) << "item 15 leaves half a second after the pick-up";
  use(3, "Bg1/board1");
  EXPECT_TRUE(Global::hit_arr[3]);
  EXPECT_EQ(picture(3), nullptr) << "a used item leaves the bar";
  EXPECT_NE(picture(15), nullptr);
  // Runs out the rest of the delay and lets the column close both gaps before the boxes are
  // measured.
  host.step_seconds(1.2f);
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 7, 5}));
  EXPECT_EQ(column_items(), Global::inv_arr);
  EXPECT_EQ(saved().inv_arr, Global::inv_arr);
  EXPECT_FALSE(log_contains("inventry obj remove problem"));
  const std::vector<float> ys = column_ys();
  // The last box sits at 0 and each older one a step lower, so the first of six is five steps
  // below.
  for (size_t i = 0; i < ys.size(); ++i) EXPECT_NEAR(ys[i], -box_add::kStep * float(ys.size() - 1 - i), 1e-3) << i;

  use(7, "Bg1/board9");
  ASSERT_TRUE(Inventory_Script::game_end);
  host.step_seconds(5.2f);
  EXPECT_TRUE(shown("GameComplete"));
  EXPECT_FALSE(shown("Bg1"));
  EXPECT_FALSE(saved().resume);

  reboot_rooms();
  EXPECT_TRUE(shown("Title"));
  EXPECT_FALSE(shown("Title/Play_Page/Resume")) << "a finished game is not offered to resume";
  play();
  EXPECT_TRUE(shown("Bg1"));
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0})) << "a new game starts empty";
  EXPECT_FALSE(Inventory_Script::game_end);
}

TEST_F(EndingSeams, AnItemHeldInADragWhenItsDelayedRemovalComesIsGoneForGood) {
  build = [this] {
    object(15, {-500, 300});
    object(5, {-200, 300}).iobj_remove = "15";
    target("board2", {0, -150}, {15});
    target("board5", {300, -150}, {5});
  };
  boot_rooms();
  play();
  collect(15);
  host.tap("Bg1/obj5");
  host.step();
  // Gives the start point of the drag and no more; later checks call picture(15) again, since the
  // removal takes the picture away within the loop.
  SceneNode* pic = picture(15);
  ASSERT_NE(pic, nullptr);
  const Vec2 from = host.point_of(*pic), to = host.point_of(n("Bg1/board2"));
  host.pointer_down(from);
  host.step();
  for (int i = 1; i <= 40; ++i) {  // about 0.7 s of dragging, past the removal
    host.pointer_move({from.x + (to.x - from.x) * float(i) / 40.f, from.y + (to.y - from.y) * float(i) / 40.f});
    host.step();
    // Ten of forty steps is a quarter of the way and well under half a second, so the picture
    // still exists here.
    if (i == 10) {
      ASSERT_NE(picture(15), nullptr);
      EXPECT_GT(std::fabs(host.point_of(*picture(15)).x - from.x), 50.f) << "the item follows the pointer";
    }
  }
  EXPECT_EQ(picture(15), nullptr) << "the removal came during the drag";
  // Board2 accepts item 15, so this release would count as a hit if the item were still held.
  host.pointer_up(to);
  host.step();
  host.step_seconds(1);
  EXPECT_FALSE(Global::hit_arr[15]) << "a removed item cannot be used";
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 5}));
  EXPECT_EQ(column_items(), Global::inv_arr);
  EXPECT_EQ(saved().inv_arr, Global::inv_arr);
  EXPECT_FALSE(log_contains("inventry obj remove problem")) << dump_log();
  use(5, "Bg1/board5");
  EXPECT_TRUE(Global::hit_arr[5]) << "the next item can be used";
}

}  // namespace
}  // namespace lk::test
