// Doors of every kind, tapped in a room: plain slide, flip, looping flip, animated, and doors
// inside views; what is saved at the tap and what a later run starts with.
#include "rooms_fixture.h"

namespace lk::test {
namespace {

// One room holding a door of each kind. The number that ends a door's name picks its flag in
// Global::door_arr, so the names are part of the test data.
class DoorsTest : public RoomsFixture {
 protected:
  DoorsTest() {
    // Handed over as a hook instead of called here, because add_doors looks up Bg1 and
    // dereferences the result; the room must exist by then.
    extra = [this] { add_doors(); };
  }
  // Makes a tappable door in Bg1 with its two looks: "panel" is the closed one and "object" the
  // opened one.
  Door_script& door(const std::string& name, Vec2 at) {
    SceneNode& d = clicker(*host.scene().find("Bg1"), name, at);
    d.add_child("panel");
    d.add_child("object");
    return d.add<Door_script>();
  }
  void add_doors() {
    SceneNode& bg1 = *host.scene().find("Bg1");
    SceneNode& shelf = bg1.add_child("shelf");
    SceneNode& coin = bg1.add_child("coin");
    coin.set_active(false);

    Door_script& slide = door("door3", {-400, 0});  // no move_clip: the door slides itself
    slide.moveX = 2;
    slide.moveY = 1;
    slide.Animation_Time = 0.5f;
    // Index of the clue flag in Global::seen_arr that a tap on this door sets.
    slide.saw_another_hint = 11;
    slide.hide_arr = {&shelf};

    Door_script& flip = door("flip4", {-200, 0});
    flip.skew_effect = true;
    flip.show_arr = {&coin};
    // A width other than 1 shows that the flip restores the object's own scale and not a fixed
    // one.
    host.scene().find("Bg1/flip4/object")->local_scale = {2, 2, 1};

    Door_script& loop = door("loop5", {0, 0});
    loop.loop_skew_effect = true;
    loop.saw_another_hint = 12;

    Door_script& anim = door("anim6", {200, 0});
    // As long as the clip, so the opened look replaces the panel when the clip ends.
    anim.Animation_Time = 1;
    AnimClip clip;
    clip.name = "open";
    clip.length = 1;
    clip.tracks.push_back({"", AnimProperty::ScaleY, {{0, 1}, {1, 0.2f}}});
    host.scene().find("Bg1/anim6/panel")->add_animation().clips.push_back(clip);

    door("view7", {400, 0}).zooming = true;
    door("doorX", {-400, -200});                // no number in its name
    door("lid8", {-200, -200}).door_val = 200;  // outside the flag range
  }
  void tap(const std::string& name) { host.tap("Bg1/" + name); }
  SceneNode& part(const std::string& door, const char* child) { return n("Bg1/" + door + "/" + child); }
};

TEST_F(DoorsTest, APlainDoorSlidesItselfIsSavedAtTheTapAndStartsOpenedLater) {
  boot_rooms();
  play();
  tap("door3");
  // The flag is set before the slide has run, so leaving the game during the movement does not
  // lose the door.
  EXPECT_TRUE(Global::door_arr[3]) << "recorded at the tap";
  EXPECT_TRUE(Global::seen_arr[11]);
  // With the collider off, a second tap cannot start the slide again.
  EXPECT_FALSE(n("Bg1/door3").collider()->enabled);
  EXPECT_TRUE(n("open_eff").particles()->playing);
  EXPECT_TRUE(part("door3", "panel").active_self()) << "opened look only after Animation_Time";
  host.step_seconds(0.5f);
  // The door stood at (-400, 0), so moveX and moveY are the target position itself and not an
  // offset from the start.
  EXPECT_EQ(n("Bg1/door3").local_position, (Vec3{2, 1, 0}));
  EXPECT_FALSE(part("door3", "panel").active_self());
  EXPECT_TRUE(part("door3", "object").active_self());
  EXPECT_FALSE(n("Bg1/shelf").active_self());

  // Nothing is tapped in the second run; the opened door, the hidden shelf and the disabled
  // collider all follow from the saved flag.
  reboot_rooms();
  resume();
  EXPECT_EQ(n("Bg1/door3").local_position, (Vec3{2, 1, 0})) << "at its slide target";
  EXPECT_FALSE(part("door3", "panel").active_self());
  EXPECT_TRUE(part("door3", "object").active_self());
  EXPECT_FALSE(n("Bg1/door3").collider()->enabled);
  EXPECT_FALSE(n("Bg1/shelf").active_self());
}

TEST_F(DoorsTest, AFlipDoorRevealsWhatItGuardsWhenTheFlipLands) {
  boot_rooms();
  play();
  EXPECT_FLOAT_EQ(part("flip4", "object").local_scale.x, 0) << "the object starts with no width";
  tap("flip4");
  EXPECT_TRUE(Global::door_arr[4]);
  // A flip has two halves of about 0.3 s: the panel narrows to nothing, then the object widens.
  // This checks the middle, where the coin must still be hidden.
  host.step_seconds(0.3f);
  EXPECT_FLOAT_EQ(part("flip4", "panel").local_scale.x, 0);
  EXPECT_FALSE(n("Bg1/coin").active_self());
  // Brings the total to 0.62 s, just past the end of the second half.
  host.step_seconds(0.32f);
  EXPECT_FLOAT_EQ(part("flip4", "object").local_scale.x, 2);
  EXPECT_TRUE(n("Bg1/coin").active_self()) << "shown in this run, as in later runs";
  EXPECT_FALSE(part("flip4", "panel").active_self());

  reboot_rooms();
  resume();
  EXPECT_FLOAT_EQ(part("flip4", "object").local_scale.x, 2) << "full width in a later run";
  EXPECT_TRUE(part("flip4", "object").active_self());
  EXPECT_FALSE(part("flip4", "panel").active_self());
  EXPECT_TRUE(n("Bg1/coin").active_self());
}

TEST_F(DoorsTest, ALoopingFlipAlternatesIsNeverSavedAndATapMidTurnLandsFirst) {
  boot_rooms();
  play();
  SceneNode& panel = part("loop5", "panel");
  SceneNode& object = part("loop5", "object");
  tap("loop5");
  // Longer than the whole turn of about 0.6 s, so the door is at rest for the checks.
  host.step_seconds(0.7f);
  EXPECT_FLOAT_EQ(panel.local_scale.x, 0);
  EXPECT_FLOAT_EQ(object.local_scale.x, 1);
  // Cleared by hand, since the first tap already set it and the next check could not tell whether
  // the second tap did.
  Global::seen_arr[12] = false;
  tap("loop5");
  EXPECT_TRUE(Global::seen_arr[12]) << "every tap sets the clue again";
  host.step_seconds(0.7f);
  EXPECT_FLOAT_EQ(panel.local_scale.x, 1);
  EXPECT_FLOAT_EQ(object.local_scale.x, 0);

  // A tap 0.15 s into a turn: the turn completes, then the door turns back from there.
  tap("loop5");
  host.step_seconds(0.12f);
  // The first of these taps turns from panel to object and the second back to panel. Were the
  // second one ignored, the door would end on the object.
  tap("loop5");
  host.step_seconds(0.7f);
  EXPECT_FLOAT_EQ(panel.local_scale.x, 1);
  EXPECT_FLOAT_EQ(object.local_scale.x, 0);
  // A looping door has no final state: its flag stays clear, and its collider stays on for the
  // next tap.
  EXPECT_FALSE(Global::door_arr[5]);
  EXPECT_TRUE(n("Bg1/loop5").collider()->enabled);
}

TEST_F(DoorsTest, AnAnimatedDoorPlaysItsPanelThenShowsTheOpenedLook) {
  boot_rooms();
  play();
  tap("anim6");
  EXPECT_TRUE(part("anim6", "panel").animation()->is_playing());
  // Halfway through the clip the scale is on its way from 1 to 0.2, and the panel must remain
  // visible while it plays.
  host.step_seconds(0.5f);
  EXPECT_LT(part("anim6", "panel").local_scale.y, 0.8f);
  EXPECT_TRUE(part("anim6", "panel").active_self());
  // The total of 1.05 s lies just past Animation_Time.
  host.step_seconds(0.55f);
  EXPECT_FALSE(part("anim6", "panel").active_self());
  EXPECT_TRUE(part("anim6", "object").active_self());
}

TEST_F(DoorsTest, DoorsInViewsAndDoorsWithoutAUsableNumber) {
  boot_rooms();
  play();
  tap("view7");
  EXPECT_FALSE(Global::door_arr[7]) << "a door inside a view ignores taps in the room";
  // Set by hand in place of opening a view; it is what lets a zooming door accept the tap.
  Global::zoom = true;
  tap("view7");
  EXPECT_TRUE(Global::door_arr[7]);
  Global::zoom = false;

  clear_log();
  tap("doorX");
  tap("lid8");
  EXPECT_TRUE(log_contains("doorX Door_script.door_val", LogLevel::Error));
  EXPECT_TRUE(log_contains("lid8 Door_script.door_val", LogLevel::Error));
  EXPECT_TRUE(part("doorX", "panel").active_self());
  EXPECT_TRUE(part("lid8", "panel").active_self());
  // The two doors without a usable number must not write to another door's flag, so flag 7 is the
  // one allowed to be set.
  for (size_t i = 0; i < Global::door_arr.size(); ++i) EXPECT_EQ(Global::door_arr[i], i == 7) << i;
}

}  // namespace
}  // namespace lk::test
