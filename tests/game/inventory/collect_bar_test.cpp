// Picking objects up, their entrances, the inventory bar (arrival, scrolling, closing gaps) and
// removals of used items with and without conditions.
#include <cmath>

#include "game/core/text_formats.h"
#include "inventory_fixture.h"

namespace lk::test {
namespace {

// The bar is checked from three sides: Global::inv_arr is the list in pick-up order after four
// zeros for the empty boxes, column_items() is what the boxes show, and saved() is the stored
// record. The list and the record change at the tap, the boxes only when the icon lands, so a test
// waits before it compares them. Scene objects are given through scene_extra, which has to be set
// before boot_rooms().
class CollectBarTest : public InventoryFixture {};

// The column laid out newest at 0, the others 1.21 apart below it.
::testing::AssertionResult on_grid(const std::vector<float>& ys, size_t n) {
  // The count is checked first, so a missing box is reported as such. The positions run from
  // oldest to newest: with five boxes the first is expected at 4 * -1.21 = -4.84 and the last at
  // 0.
  if (ys.size() != n) return ::testing::AssertionFailure() << ys.size() << " boxes, expected " << n;
  for (size_t i = 0; i < ys.size(); ++i)
    if (std::fabs(ys[i] - float(ys.size() - 1 - i) * -1.21f) > 1e-4f)
      return ::testing::AssertionFailure() << "box " << i << " at " << ys[i];
  return ::testing::AssertionSuccess();
}

TEST_F(CollectBarTest, APickUpFliesItsIconIntoANewBoxAndRefusesOthersWhileItFlies) {
  scene_extra = [this] {
    object(3, {-200, 0});
    object(5, {200, 0});
  };
  boot_rooms();
  play();
  EXPECT_EQ(column_items(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_TRUE(on_grid(column_ys(), 4));

  host.tap("Bg1/obj3");
  EXPECT_EQ(host.find("Bg1/obj3"), nullptr);
  EXPECT_TRUE(Global::obj_arr[3]);
  // While an icon flies, tween_val holds its item number. It is back at 0, with the input gate
  // open again, about 0.3 s after the box has arrived.
  EXPECT_EQ(Global::tween_val, 3);
  EXPECT_FALSE(Global::mouse_enabled);
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 3}));
  EXPECT_EQ(saved().inv_arr, Global::inv_arr);
  EXPECT_EQ(started("objtake_snd"), 1);
  EXPECT_TRUE(n("tween_mc/icon3").active_self() && n("tween_mc/effect").active_self());
  EXPECT_TRUE(shown("Box"));

  host.tap("Bg1/obj5");  // refused while the icon flies
  EXPECT_NE(host.find("Bg1/obj5"), nullptr);
  EXPECT_FALSE(Global::obj_arr[5]);

  host.step_seconds(0.7f);
  EXPECT_EQ(column_items(), (std::vector<int>{0, 0, 0, 0, 3}));
  EXPECT_TRUE(on_grid(column_ys(), 5));
  EXPECT_FALSE(shown("Box"));
  EXPECT_FALSE(n("tween_mc/icon3").active_self());
  EXPECT_EQ(n("tween_mc").local_position, Global::ibox_pos);
  EXPECT_EQ(Global::tween_val, 3) << "input stays locked 0.3 s more";
  host.step_seconds(0.3f);
  EXPECT_EQ(Global::tween_val, 0);
  EXPECT_TRUE(Global::mouse_enabled);

  collect(5);
  EXPECT_EQ(column_items(), (std::vector<int>{0, 0, 0, 0, 3, 5}));
  EXPECT_TRUE(on_grid(column_ys(), 6));
  SceneNode* pic = picture(5);
  ASSERT_NE(pic, nullptr);
  ASSERT_NE(pic->collider(), nullptr);
  EXPECT_TRUE(pic->collider()->trigger);
  EXPECT_FLOAT_EQ(pic->collider()->size.x, 0.5f);
}

TEST_F(CollectBarTest, EntrancesPlayOnceAndAReloadShowsIntroducedObjectsAtOnce) {
  scene_extra = [this] {
    object(7, {-300, 0}).appear_effect = Object_Collect::Thunder1;
    object(8, {0, 0}).appear_effect = Object_Collect::BlueStar;
    object(9, {300, 0}).appear_effect = Object_Collect::Ground;
    // A scale other than 1 shows that BlueStar ends at the object's own size: 30 % of 2 is 0.6,
    // the lower bound checked below.
    if (SceneNode* o = host.find("Bg1/obj8")) o->local_scale = {2, 2, 1};
  };
  boot_rooms();
  play();
  EXPECT_FALSE(n("Bg1/obj7").active_self()) << "Thunder1 leaves the spot empty";
  // The flags do not wait for the entrance to end: object 7 is already marked while it is still
  // hidden.
  EXPECT_TRUE(Global::obj_eff_arr1[7] && Global::obj_eff_arr1[8]);
  EXPECT_FALSE(Global::obj_eff_arr1[9]) << "Ground has no entrance";
  EXPECT_TRUE(n("Bg1/obj9").active_self());
  EXPECT_TRUE(saved().obj_eff_arr1[7]);
  int copies = 0;
  for (const auto& c : host.scene().root().children())
    if (c->name() == "thunder_eff" && c->active_self()) {
      ++copies;
      EXPECT_FLOAT_EQ(c->world_position().x, -300);
    }
  EXPECT_EQ(copies, 1);

  // BlueStar grows in from the next frame: from 30 % size, half a unit up and 40 % opaque, it
  // drops into place and turns opaque in 0.4 s and reaches full size at 0.7 s.
  SceneNode& star = n("Bg1/obj8");
  EXPECT_TRUE(star.active_self());
  EXPECT_GT(star.local_scale.x, 0.6f);
  EXPECT_LT(star.local_scale.x, 1.2f);
  EXPECT_GT(star.local_position.y, 0.2f);
  EXPECT_LE(star.local_position.y, 0.5f);
  EXPECT_GE(star.sprite()->alpha(), 0.4f);
  EXPECT_LT(star.sprite()->alpha(), 0.8f);
  host.step_seconds(0.4f);
  EXPECT_FLOAT_EQ(star.local_position.y, 0);
  EXPECT_FLOAT_EQ(star.sprite()->alpha(), 1);
  EXPECT_LT(star.local_scale.x, 2);
  host.step_seconds(0.3f);
  EXPECT_FLOAT_EQ(star.local_scale.x, 2);

  host.step_seconds(1.6f);  // about 2.35 s since the entrance began
  EXPECT_FALSE(n("Bg1/obj7").active_self());
  // About 2.35 + 0.35 = 2.7 s is just past 2.6 s, so the checks before and after this wait close
  // in on the moment object 7 appears.
  host.step_seconds(0.35f);
  EXPECT_TRUE(n("Bg1/obj7").active_self()) << "Thunder1 shows the object after 2.6 s";

  settle();
  collect(9);
  reboot_rooms();
  resume();
  EXPECT_EQ(host.find("Bg1/obj9"), nullptr) << "a collected object is gone on reload";
  EXPECT_TRUE(n("Bg1/obj7").active_self()) << "an introduced object shows at once";
  EXPECT_FLOAT_EQ(n("Bg1/obj7").local_scale.x, 1);
  int replays = 0;
  for (const auto& c : host.scene().root().children()) replays += c->name() == "thunder_eff" && c->active_self();
  EXPECT_EQ(replays, 0) << "no effect replays";
  EXPECT_EQ(column_items(), (std::vector<int>{0, 0, 0, 0, 9}));
}

TEST_F(CollectBarTest, ArrowsScrollOneBoxOnlyWhileABoxIsHiddenAndArrivalsBringTheColumnBack) {
  scene_extra = [this] {
    object(3, {-200, 0});
    object(5, {0, 0});
    object(7, {200, 0});
  };
  boot_rooms();
  play();
  collect(3);
  collect(5);  // six boxes: the oldest lies below the lower arrow
  SceneNode& column = n("inventory/Boxes");
  const float home = column.local_position.y;

  host.tap("inventory/i_btn/ipanel_up");  // the newest box is in view: refused
  host.step_seconds(0.7f);
  EXPECT_FLOAT_EQ(column.local_position.y, home);

  host.tap("inventory/i_btn/ipanel_down");
  host.step_seconds(0.3f);
  // This tap comes 0.3 s into the scroll. Had it counted, the column would end 2.42 above home and
  // not 1.21.
  host.tap("inventory/i_btn/ipanel_down");  // refused while the scroll runs
  host.step_seconds(0.5f);
  EXPECT_NEAR(column.local_position.y, home + 1.21f, 1e-4f);
  EXPECT_FALSE(picture(5)->collider()->enabled) << "a box scrolled out of the band cannot be pressed";
  EXPECT_TRUE(picture(3)->collider()->enabled);

  host.tap("inventory/i_btn/ipanel_down");  // the oldest box is now in view: refused
  host.step_seconds(0.7f);
  EXPECT_NEAR(column.local_position.y, home + 1.21f, 1e-4f);

  // Scroll back and pick up while that scroll still runs: the column ends exactly at home.
  host.tap("inventory/i_btn/ipanel_up");
  host.step_seconds(0.25f);
  // The pick-up comes in mid-scroll, so the scroll and the arrival both want to move the column; a
  // leftover of either would show as an offset from home.
  host.tap("Bg1/obj7");
  host.step_seconds(1.2f);
  EXPECT_NEAR(column.local_position.y, home, 1e-4f);
  EXPECT_EQ(column_items(), (std::vector<int>{0, 0, 0, 0, 3, 5, 7}));
  EXPECT_TRUE(on_grid(column_ys(), 7));

  host.tap("inventory/i_btn/ipanel_down");
  host.step_seconds(0.7f);
  EXPECT_NEAR(column.local_position.y, home + 1.21f, 1e-4f);
  {
    SceneNode& o = host.scene().find("Bg1")->add_child("obj8");
    o.add_collider().size = {60, 60};
    o.local_position = {0, -200, 0};
    o.add<Object_Collect>();
    // The object was added to a running scene, so one step passes before the tap for its component
    // to start.
    host.step();
    host.tap("Bg1/obj8");
    host.step_seconds(0.7f);
    EXPECT_NEAR(column.local_position.y, home, 1e-4f) << "an arrival returns a scrolled column in 0.7 s";
  }
}

TEST_F(CollectBarTest, ARemovalListAtPickUpRemovesOneItemAtOnceAndOneHalfASecondLater) {
  scene_extra = [this] {
    object(3, {-300, 0});
    object(15, {-100, 0});
    Object_Collect& o5 = object(5, {100, 0});
    o5.iobj_remove = "15,3";
    // Item 15 is in the bar by the time 5 is picked up, so obj15 holds and seen0 does not: one met
    // condition out of two is not enough.
    o5.iobj_conditions = "obj15,seen0";  // seen0 is never set: this list never holds
    Object_Collect& o9 = object(9, {300, 0});
    // Of the two numbers the second goes at the tap and the first half a second later, so 3 leaves
    // at once and 15 waits in remove_iobj. A condition of "0" means there is none.
    o9.iobj_remove = "15,3";
    o9.iobj_conditions = "0";
  };
  boot_rooms();
  play();
  collect(3);
  collect(15);
  collect(5);
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 3, 15, 5})) << "conditions not met: nothing removed";
  EXPECT_EQ(started("iobj_remove_snd"), 0);

  host.tap("Bg1/obj9");
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 15, 5, 9})) << "3 goes before 9 is appended";
  EXPECT_EQ(started("iobj_remove_snd"), 1);
  EXPECT_EQ(Global::remove_iobj, 15);
  // One write for the tap: the backup holds the record from before it, not a half-done step.
  EXPECT_EQ(saved().inv_arr, Global::inv_arr);
  EXPECT_EQ(saved(backup_path(save_path())).inv_arr, (std::vector<int>{0, 0, 0, 0, 3, 15, 5}));
  // The checks at 0.45 s and 0.55 s lie on either side of the 0.5 s delay.
  host.step_seconds(0.45f);
  EXPECT_NE(picture(15), nullptr);
  host.step_seconds(0.1f);
  EXPECT_EQ(picture(15), nullptr);
  EXPECT_EQ(started("iobj_remove_snd"), 2);
  host.step_seconds(0.6f);
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 5, 9}));
  EXPECT_EQ(column_items(), Global::inv_arr);
  EXPECT_TRUE(on_grid(column_ys(), 6)) << "no gap and no drift after removals in the arrival";
  EXPECT_EQ(saved().inv_arr, Global::inv_arr);
}

TEST_F(CollectBarTest, RemovingAnOlderItemPullsOnlyTheBoxesBelowItUp) {
  scene_extra = [this] {
    object(3, {-200, 0});
    object(5, {0, 0});
    object(7, {200, 0});
  };
  boot_rooms();
  play();
  collect(3);
  collect(5);
  collect(7);
  const std::vector<float> before = column_ys();
  global->iobj_remove_fun(5);
  host.step_seconds(0.4f);
  EXPECT_EQ(column_items(), (std::vector<int>{0, 0, 0, 0, 3, 7}));
  const std::vector<float> after = column_ys();
  EXPECT_FLOAT_EQ(after.back(), before.back()) << "the newer box stays";
  // Item 5 was at -1.21. Item 3 rises from -2.42 into its place and the four empty boxes follow by
  // one step, while item 7 stays at 0.
  for (size_t i = 0; i + 1 < after.size(); ++i) EXPECT_NEAR(after[i], before[i] + 1.21f, 1e-4f) << i;

  global->iobj_remove_fun(7);  // the newest: every older box moves up one place
  host.step_seconds(0.4f);
  EXPECT_TRUE(on_grid(column_ys(), 5));

  clear_log();
  // Item 7 has just gone, and 0 is the number of an empty box; both calls must leave the list
  // alone and log an error.
  global->iobj_remove_fun(7);
  global->iobj_remove_fun(0);
  EXPECT_TRUE(log_contains("inventry obj remove problem....7", LogLevel::Error));
  EXPECT_TRUE(log_contains("inventry obj remove problem....0", LogLevel::Error));
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 3})) << "the empty boxes are never removed";
}

TEST_F(CollectBarTest, DelayedRemovalsKeepTheirOwnItemsAndAFlyingItemCanBeRemoved) {
  scene_extra = [this] {
    object(3, {-300, 0});
    object(15, {-100, 0});
    object(5, {100, 0});
    object(7, {300, 0}).iobj_remove = "7";  // names itself: removed while its icon flies
  };
  boot_rooms();
  play();
  collect(3);
  collect(15);
  collect(5);
  global->iobj_remove_conditions("", "15");
  host.step_seconds(0.35f);
  // Item 15 is due at 0.5 s and item 3 at 0.85 s, so the second request arrives while the first is
  // pending. If the delayed step read its item from one shared slot, 15 would stay in the bar. An
  // empty condition and "0" both let the removal run.
  global->iobj_remove_conditions("0", "3");
  host.step_seconds(0.6f);
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 5})) << "both pending removals ran with their own item";

  // The delay is 0.5 s and the icon's flight about 0.7 s, so the item leaves the list before its
  // box would be made. The input lock must still be released.
  host.tap("Bg1/obj7");
  host.step_seconds(1.1f);
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 5}));
  EXPECT_EQ(column_items(), Global::inv_arr) << "a vanished item gets no box";
  EXPECT_EQ(Global::tween_val, 0);
  EXPECT_TRUE(Global::mouse_enabled);
}

// The two places keep their meaning, as the first is removed later and the second at once: in
// "0,5" the 5 stays second, and in "3,,8" the gap leaves the second absent instead of moving 8 up.
// A number that is not accepted, such as 105, drops only its own place.
TEST(TextFormats, RemovalListsReadAtMostTwoUsableItems) {
  struct Case {
    const char* text;
    int first, second;  // -1: absent
  };
  const Case cases[] = {
      {"", -1, -1},        {"0", -1, -1},     {" 0 ", -1, -1}, {"15", 15, -1},   {"15,3", 15, 3},
      {" 15 , 3 ", 15, 3}, {"15,3,8", 15, 3}, {"3,,8", 3, -1}, {"0,5", -1, 5},   {"15,", 15, -1},
      {"abc", -1, -1},     {"105,3", -1, 3},  {"-1", -1, -1},  {"15;3", -1, -1}, {"99999999999", -1, -1},
  };
  const ScopedLogEcho quiet(false);
  for (const Case& c : cases) {
    const text::RemovalList r = text::read_removal_list(c.text, "test");
    EXPECT_EQ(r.first.value_or(-1), c.first) << '"' << c.text << '"';
    EXPECT_EQ(r.second.value_or(-1), c.second) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace lk::test
