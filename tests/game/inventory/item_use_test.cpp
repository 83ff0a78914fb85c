// Using items: single-slot, multi-slot and key targets, the last-entered-target rule, container
// items, and the looks rebuilt after a reload.
#include "inventory_fixture.h"

namespace lk::test {
namespace {

class ItemUseTest : public InventoryFixture {
 protected:
  // Objects on a row at the top of room 1.
  void objects(std::initializer_list<int> ks) {
    // Neighbours stand 70 apart and object() gives each a collider 60 wide, so 10 units stay free
    // between them and a tap hits one object only. Three objects land at x -550, -480 and -410.
    float x = -550;
    for (int k : ks) {
      object(k, {x, 300});
      x += 70;
    }
  }
  // Starts the rooms again and resumes the saved game, so whatever a test checks afterwards must
  // have come through the save. Look nodes up again with n() after this call instead of keeping
  // earlier references.
  void reload() {
    reboot_rooms();
    resume();
  }
  bool sprite_on(const std::string& path) { return n(path).sprite()->enabled; }
};

// Follows one target through a refusal, a hit and a reload. Item 5 goes first, while the target is
// still open, so the refusal is due to its number and not to a disabled collider.
TEST_F(ItemUseTest, ASingleSlotTargetTakesOnlyItsItemAndKeepsItsLookAfterAReload) {
  scene_extra = [this] {
    objects({3, 5});
    target("board1", {-300, -150}, {3});
  };
  boot_rooms();
  play();
  // target() sets neither the tag nor the trigger flag and leaves the slot's sprite alone, so
  // these three checks see what the game code did at start.
  EXPECT_EQ(n("Bg1/board1").tag, "Finish");
  EXPECT_TRUE(n("Bg1/board1").collider()->trigger);
  EXPECT_FALSE(sprite_on("Bg1/board1/panel/3"));
  collect(3);
  collect(5);

  use(5, "Bg1/board1");
  EXPECT_EQ(picture(5)->local_position, (Vec3{0, 0, 0})) << "a refused item goes back into its box";
  EXPECT_FALSE(Global::hit_arr[5]);
  EXPECT_EQ(started("Dooropen_snd"), 0);

  use(3, "Bg1/board1");
  EXPECT_TRUE(Global::hit_arr[3]);
  EXPECT_EQ(started("Dooropen_snd"), 1);
  EXPECT_EQ(started("iobj_remove_snd"), 1);
  // The list was 0, 0, 0, 0, 3, 5 before the drop. Using item 3 takes out its entry and closes the
  // gap, while the four leading zeros stay.
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 5}));
  EXPECT_FALSE(n("Bg1/board1").collider()->enabled);
  EXPECT_TRUE(sprite_on("Bg1/board1/panel/3"));
  EXPECT_TRUE(n("hit_eff").particles()->playing);
  EXPECT_FLOAT_EQ(n("hit_eff").world_position().x, -300);
  EXPECT_FALSE(n("Bg1/board1/object").active_self());
  // The completed look comes with a delay: "object" is still hidden right after the drop and must
  // be active within 0.35 s.
  host.step_seconds(0.35f);
  EXPECT_TRUE(n("Bg1/board1/object").active_self());
  EXPECT_EQ(host.find("Bg1/board1/panel"), nullptr);
  EXPECT_TRUE(saved().hit_arr[3]);

  reload();
  EXPECT_TRUE(n("Bg1/board1/object").active_self());
  // In the run that completed the target the panel was removed from the scene. The reload builds
  // it anew, so here it exists and has to be inactive instead.
  EXPECT_FALSE(n("Bg1/board1/panel").active_self());
  EXPECT_FALSE(n("Bg1/board1").collider()->enabled);
  // column_items() reads the pictures shown in the boxes, not Global::inv_arr, so this proves that
  // the bar itself was rebuilt without item 3.
  EXPECT_EQ(column_items(), (std::vector<int>{0, 0, 0, 0, 5}));
}

TEST_F(ItemUseTest, OnlyTheLastEnteredTargetCountsAndLeavingItForgetsIt) {
  scene_extra = [this] {
    objects({3});
    target("board1", {-300, -150}, {3});
    target("board5", {-200, -150}, {5});
  };
  boot_rooms();
  play();
  collect(3);
  // use() drags straight to one target, so this test moves the pointer by hand to control which
  // targets are entered and left before the release.
  SceneNode& pic = *picture(3);
  host.pointer_down(host.point_of(pic));
  host.step();
  // With colliders 80 wide, board1 covers x -340 to -260 and board5 -240 to -160. At -250 the
  // dragged picture reaches into board5 while still touching board1. Going back to -300 leaves
  // board5 but is no new entry into board1, so no target is remembered at the release.
  for (Vec2 p : {Vec2{-300, -150}, Vec2{-250, -150}, Vec2{-300, -150}}) {
    host.pointer_move(p);
    host.step(2);
  }
  host.pointer_up({-300, -150});
  host.step();
  EXPECT_FALSE(Global::hit_arr[3]) << "board5 was entered last and left: the release is over nothing";
  EXPECT_EQ(pic.local_position, (Vec3{0, 0, 0}));

  // The same item on the same target now counts, which shows that the failed release used up
  // neither of them.
  use(3, "Bg1/board1");
  EXPECT_TRUE(Global::hit_arr[3]);
}

// Leaves Hit_Type at its default. Any accepted item fits any open slot, and hit_arr records the
// slot's number rather than the item's, so the items are crossed over on purpose.
TEST_F(ItemUseTest, HitType1FillsTheSlotDroppedOnAndAReloadKeepsTheFilledSlots) {
  scene_extra = [this] {
    objects({7, 8, 9});
    target("board2", {0, -150}, {7, 8, 9}, {{-100, 0}, {0, 0}, {100, 0}});
  };
  boot_rooms();
  play();
  // With several slots the panel's children are the targets and the board's own collider is off. A
  // single-slot target is hit on the board itself.
  EXPECT_FALSE(n("Bg1/board2").collider()->enabled);
  EXPECT_EQ(n("Bg1/board2/panel/8").tag, "Finish");
  collect(7);
  collect(8);
  collect(9);

  // Item 8 fills slot 7, so hit_arr[7] is set, yet it is item 8 that leaves the bar and item 7
  // that remains for later.
  use(8, "Bg1/board2/panel/7");
  EXPECT_TRUE(Global::hit_arr[7]) << "Hit_Type 1 records the slot";
  EXPECT_FALSE(Global::hit_arr[8]);
  EXPECT_TRUE(sprite_on("Bg1/board2/panel/7"));
  EXPECT_FALSE(n("Bg1/board2/panel/7").collider()->enabled);
  EXPECT_EQ(started("Objhit_snd"), 1);
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 7, 9}));

  use(9, "Bg1/board2/panel/7");
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 7, 9})) << "a filled slot refuses";
  use(9, "Bg1/board2/panel/9");
  EXPECT_TRUE(Global::hit_arr[9]);
  EXPECT_EQ(started("Dooropen_snd"), 0) << "two of three: not complete";

  reload();
  EXPECT_TRUE(sprite_on("Bg1/board2/panel/7"));
  EXPECT_TRUE(sprite_on("Bg1/board2/panel/9"));
  EXPECT_FALSE(sprite_on("Bg1/board2/panel/8"));
  EXPECT_TRUE(n("Bg1/board2/panel/8").collider()->trigger);
  const BoxCollider* filled = n("Bg1/board2/panel/7").collider();
  EXPECT_TRUE(!filled || !filled->enabled) << "a filled slot is no target";
  EXPECT_TRUE(n("Bg1/board2/panel").active_self());
  EXPECT_FALSE(n("Bg1/board2/object").active_self());

  // Item 7 goes into slot 8, the last one open. Completion therefore counts the slots restored
  // from the save together with the one filled after the reload.
  use(7, "Bg1/board2/panel/8");
  EXPECT_EQ(started("Dooropen_snd"), 1);
  host.step_seconds(0.55f);
  EXPECT_TRUE(n("Bg1/board2/object").active_self());
  EXPECT_EQ(host.find("Bg1/board2/panel"), nullptr);
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0}));
}

// Under Hit_Type 2 the slot dropped on only has to belong to the target: item 12 released over
// slot 10 fills slot 12 and sets hit_arr[12].
TEST_F(ItemUseTest, HitType2FillsTheItemsOwnSlotSlidesItInAndKeepsThePanelWhenAsked) {
  scene_extra = [this] {
    objects({10, 11, 12});
    HitScript& h = target("board3", {0, -150}, {10, 11, 12}, {{-100, 0}, {0, 0}, {100, 0}});
    h.Hit_Type = 2;
    h.Panel_Active = true;
    h.Hit_move_type = HitScript::Top;
    h.Saw_Another_Hint = 44;
  };
  boot_rooms();
  play();
  collect(10);
  collect(11);
  collect(12);

  use(12, "Bg1/board3/panel/10");
  EXPECT_TRUE(Global::hit_arr[12]);
  EXPECT_FALSE(Global::hit_arr[10]);
  EXPECT_TRUE(sprite_on("Bg1/board3/panel/12"));
  SceneNode& slot12 = n("Bg1/board3/panel/12");
  // The slide covers the slot sprite's height, 30 as set by target(). use() has already run a
  // frame after the release, so the test asks for more than 5 and not for the full 30.
  EXPECT_GT(slot12.local_position.y, 5) << "the piece slides in from one piece-height above";
  EXPECT_FLOAT_EQ(HitScript::hit_move_disY, 30);
  host.step_seconds(0.55f);
  EXPECT_FLOAT_EQ(slot12.local_position.y, 0);
  EXPECT_FLOAT_EQ(slot12.local_scale.x, 1);

  use(10, "Bg1/board3/panel/10");
  use(11, "Bg1/board3/panel/11");
  // 44 is the Saw_Another_Hint value given above; completing the target marks that entry in
  // seen_arr without waiting for "object" to appear.
  EXPECT_TRUE(Global::seen_arr[44]);
  host.step_seconds(0.55f);
  EXPECT_TRUE(n("Bg1/board3/object").active_self());
  EXPECT_TRUE(n("Bg1/board3/panel").active_self()) << "Panel_Active keeps the pieces on show";

  reload();
  EXPECT_TRUE(n("Bg1/board3/object").active_self());
  EXPECT_TRUE(n("Bg1/board3/panel").active_self());
  for (const char* s : {"10", "11", "12"}) EXPECT_TRUE(sprite_on(std::string("Bg1/board3/panel/") + s)) << s;
}

// An animated panel that stays (Panel_Active) still gives way to the completed look after the
// animation, in the run that completes it, for a single-slot and a multi-slot target.
TEST_F(ItemUseTest, AnAnimatedPanelThatStaysShowsTheCompletedLookAfterItsAnimation) {
  scene_extra = [this] {
    objects({3, 7, 8});
    AnimClip clip;
    clip.name = "open";
    clip.length = 1;
    clip.tracks.push_back({"", AnimProperty::ScaleY, {{0, 1}, {1, 0.5f}}});
    for (auto [name, items] : {std::pair{"board1", std::vector<int>{3}}, std::pair{"board2", std::vector<int>{7, 8}}}) {
      // The sixth character of the name tells the targets apart: board1 goes to x -300, board2 to
      // 300. Both get two slot positions, but target() reads one per accepted number, so board1
      // uses just the first.
      HitScript& h = target(name, {name[5] == '1' ? -300.f : 300.f, -150}, items, {{-60, 0}, {60, 0}});
      h.Panel_Active = true;
      h.Animation_Time = 1;
      host.scene().find(std::string("Bg1/") + name + "/panel")->add_animation().clips.push_back(clip);
    }
  };
  boot_rooms();
  play();
  collect(3);
  collect(7);
  collect(8);
  // Brackets the 1 s animation: "object" must be hidden after 0.9 s and active after 1.1 s. Call
  // it right after the completing drop, because the time counts from there.
  auto completes_after_its_animation = [&](const std::string& t) {
    host.step_seconds(0.9f);
    EXPECT_FALSE(n(t + "/object").active_self()) << t << ": not before the animation ends";
    host.step_seconds(0.2f);
    EXPECT_TRUE(n(t + "/object").active_self()) << t << ": the reward is reachable in this run";
    EXPECT_TRUE(n(t + "/panel").active_self()) << t << ": the panel stays";
  };
  use(3, "Bg1/board1");
  completes_after_its_animation("Bg1/board1");
  use(7, "Bg1/board2/panel/7");
  use(8, "Bg1/board2/panel/8");
  completes_after_its_animation("Bg1/board2");
}

class KeyTargets : public ItemUseTest {
 protected:
  // Item 6 opens both locks, although key_hit2 lists 50. The fixture's items end at 20, so 50
  // serves only as the second lock's entry in hit_arr. The item has to survive the first lock,
  // whichever that is, and be used up by the second.
  void open_both(const std::string& first, const std::string& second) {
    scene_extra = [this] {
      objects({6});
      target("key_hit1", {-300, 150}, {6});
      target("key_hit2", {300, 150}, {50});
    };
    boot_rooms();
    play();
    collect(6);
    // The item returns after a time that depends on the lock, 2.2 s or 2.5 s. The checks below sit
    // 0.1 s before and 0.05 s after it, for example at 2.1 s and 2.25 s for key_hit1.
    const float back = first == "key_hit1" ? 2.2f : 2.5f;
    use(6, "Bg1/" + first);
    EXPECT_TRUE(Global::hit_arr[first == "key_hit1" ? 6 : 50]);
    // While parked far outside the view the picture keeps its box and the item its entry in
    // inv_arr, so picture(6) still finds it.
    EXPECT_EQ(picture(6)->local_position, (Vec3{5000, 5000, 1000})) << "parked after the first lock";
    EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 6}));
    EXPECT_FALSE(n("Bg1/" + first).collider()->enabled);
    host.step_seconds(back - 0.1f);
    EXPECT_FALSE(n("Bg1/" + first + "/object").active_self());
    host.step_seconds(0.15f);
    EXPECT_EQ(picture(6)->local_position, (Vec3{0, 0, 0})) << "back in its box";
    EXPECT_TRUE(n("Bg1/" + first + "/object").active_self());
    EXPECT_EQ(host.find("Bg1/" + first + "/panel"), nullptr);

    use(6, "Bg1/" + second);
    EXPECT_TRUE(Global::hit_arr[6] && Global::hit_arr[50]);
    EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0})) << "used up after the second lock";
    EXPECT_EQ(picture(6), nullptr);
    EXPECT_EQ(started("Dooropen_snd"), 2);
    // 2.6 s outlasts both locks' delays, so one wait serves either order.
    host.step_seconds(2.6f);
    EXPECT_TRUE(n("Bg1/" + second + "/object").active_self());
    EXPECT_EQ(saved().inv_arr, (std::vector<int>{0, 0, 0, 0}));
  }
};

TEST_F(KeyTargets, ItemSixOpensLockOneThenLockTwo) { open_both("key_hit1", "key_hit2"); }
TEST_F(KeyTargets, ItemSixOpensLockTwoThenLockOne) { open_both("key_hit2", "key_hit1"); }

TEST_F(ItemUseTest, AContainerItemOpensItsViewAndTheCloseButtonUndoesIt) {
  scene_extra = [this] { objects({20}); };
  boot_rooms();
  play();
  collect(20);
  SceneNode& pic = *picture(20);
  host.tap_at(host.point_of(pic));  // box copies share a name: press by position
  // The fixture's Container_Zoom has inner1 set to "20,4": tapping item 20 opens view 1 and marks
  // seen_arr[4]. The item's picture is hidden meanwhile and kept in current_inner_box, and closing
  // the view shows it again.
  EXPECT_TRUE(Global::inner_open);
  EXPECT_EQ(Global::current_inner_num, 1);
  EXPECT_EQ(Global::current_inner_box.get(), &pic);
  EXPECT_TRUE(Global::seen_arr[4]);
  EXPECT_FALSE(pic.active_self());
  EXPECT_FALSE(shown("Bg1") || shown("Menu"));
  EXPECT_TRUE(shown("zoom_container/inner1") && shown("zoom_container/ibg") && shown("zoom_container/zoom_close"));
  EXPECT_EQ(pic.local_position, (Vec3{0, 0, 0})) << "no drag";

  host.tap("zoom_container/zoom_close");
  host.step();
  EXPECT_FALSE(Global::inner_open);
  EXPECT_TRUE(pic.active_self());
  EXPECT_TRUE(shown("Bg1") && shown("Menu"));
  EXPECT_FALSE(shown("zoom_container/inner1") || shown("zoom_container/ibg"));
}

// The bag (item 20) used up from inside its own view, by taking out the last thing in it: it
// leaves the bar, and closing the view does not bring it back.
TEST_F(ItemUseTest, AContainerItemUsedUpInsideItsOwnViewLeavesTheBar) {
  scene_extra = [this] {
    object(20, {-550, 300});
    SceneNode& o = n("zoom_container/inner1").add_child("obj19");
    o.add_collider().size = {60, 60};
    o.add_sprite();
    // iobj_remove names the item that goes when this object is picked up, so taking obj19 removes
    // item 20 while its view is still open.
    o.add<Object_Collect>().iobj_remove = "20";
  };
  boot_rooms();
  play();
  collect(20);
  host.tap_at(host.point_of(*picture(20)));
  ASSERT_TRUE(Global::inner_open);
  host.tap("zoom_container/inner1/obj19");
  host.step_seconds(1.1f);
  EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 19}));
  // Closing normally shows the container's picture again. Here its item is already gone, and the
  // column must end with 19 alone after the four boxes showing picture 0.
  host.tap("zoom_container/zoom_close");
  host.step_seconds(1);
  EXPECT_EQ(column_items(), (std::vector<int>{0, 0, 0, 0, 19}));
}

}  // namespace
}  // namespace lk::test
