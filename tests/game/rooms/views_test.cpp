// Close-up views: spots opening them, the close button, end conditions, solved looks (also in a
// later run), the final view's ending, container views, and the skip and lock buttons inside.
#include <cmath>

#include "rooms_fixture.h"

namespace lk::test {
namespace {

// Counts the activations of the node it sits on (a puzzle's view).
class ActivationCounter : public Behaviour {
 public:
  // Counts from the moment the behaviour is added, so a test adds it while the view is still
  // closed if the first opening is to count.
  int activations = 0;
  void on_activate() override { ++activations; }
};

// Adds four spots to room 1: two for view 5, one with end conditions for view 6 and one for the
// final view 7. They are made through the fixture's extra hook, so reboot_rooms() builds them
// again in their unsolved state.
class ViewsTest : public RoomsFixture {
 protected:
  explicit ViewsTest(PlatformId id = PlatformId::Other) : RoomsFixture(id) {
    extra = [this] { add_spots(); };
  }
  // Runs after build_rooms(), because it looks up Bg1 and zoom5 and reads global, which must exist
  // by then.
  void add_spots() {
    SceneNode& bg1 = *host.scene().find("Bg1");
    SceneNode& lamp = bg1.add_child("lamp");
    SceneNode& key = bg1.add_child("key");
    // The key starts hidden and the lamp visible, so hide_arr and show_arr each have a change to
    // make when view 5 is solved.
    key.set_active(false);
    Zoom_Touch& s5 = spot(bg1, "spot5", {0, 200});
    s5.seen_true = "4";
    s5.hide_show_time = 1;
    s5.hide_arr = {&lamp};
    s5.show_arr = {&key};
    spot(bg1, "near5", {200, 200});
    Zoom_Touch& s6 = spot(bg1, "spot6", {-200, 200});
    s6.seen_true = "9";
    s6.zoom_end_conditions = "obj4,door2";
    spot(bg1, "spot7", {400, 200}).char_scale = 2;
    // The reference is deliberately a different spot from the one most tests solve. spot6 keeps
    // the default hide_show_time, so a solved look that took its settings from the reference would
    // not match spot5's 1 s.
    global->Zoom_Touch = host.scene().find("Bg1/spot6");  // the reference instance puzzles call
    SceneNode& lock_btn = clicker(*global->zoom_container->find("zoom5"), "b1", {0, -100});
    lock_btn.add<Click_fun>();
  }
  Zoom_Touch& reference() { return *Global::on<Zoom_Touch>(global->Zoom_Touch); }
  // Taps and lets one frame pass. It does not check that a view opened, because some tests use it
  // on spots that must stay shut.
  void open(const char* spot_path) {
    host.tap(spot_path);
    host.step();
  }
  // What a puzzle does when solved: record, save, and let the controller's Zoom_Touch close.
  void solve(int view) {
    // The solved flag is set before SaveGame(), so it is part of the save that a later run resumes
    // from.
    Global::code_arr[size_t(view)] = true;
    global->SaveGame();
    reference().hide_show_fun();
    // Set by hand after the close, so that the tests can go on tapping in the room without a real
    // puzzle to finish the job.
    Global::mouse_enabled = true;
    Global::zoom = false;
  }
  bool zc(const std::string& child) { return shown("zoom_container/" + child); }
};

TEST_F(ViewsTest, ASpotOpensItsViewAndTheCloseButtonReturnsToTheRoom) {
  boot_rooms();
  play();
  host.pointer_move(host.point_of(n("Bg1/spot5")));
  host.step();
  EXPECT_EQ(host.scene().cursor().picture, "cursor_spot");
  EXPECT_EQ(host.scene().cursor().hot_spot, (Vec2{2, 3}));

  Global::ss_scale = NAN;  // a broken snapshot factor must not reach the backdrop
  open("Bg1/spot5");
  EXPECT_EQ(Global::current_zoom, 5);
  EXPECT_TRUE(Global::zoom);
  EXPECT_EQ(Zoom_Touch::current_zoom_mc.get(), &n("Bg1/spot5"));
  EXPECT_TRUE(Global::seen_arr[4]);
  EXPECT_TRUE(log_contains("zoom_num5"));
  EXPECT_EQ(host.scene().cursor().picture, "cursor_normal");
  EXPECT_FALSE(shown("Bg1"));
  EXPECT_FALSE(shown("Menu"));
  EXPECT_FALSE(n("inventory/right_arw").active_self());
  EXPECT_TRUE(zc("bg") && zc("zoom_close") && zc("zoom5"));
  // The backdrop's scale is 100 times the snapshot factor: 0.5 would give 50, and the NaN is
  // treated as 1, which gives 100.
  EXPECT_EQ(n("zoom_container/bg").local_scale, (Vec3{100, 100, 100}));
  EXPECT_TRUE(Global::mouse_enabled) << "opening does not close the gate";

  settle();
  host.tap("zoom_container/zoom_close");
  host.step();
  EXPECT_TRUE(log_contains("zoom_closeTrue"));
  EXPECT_FALSE(Global::zoom);
  EXPECT_TRUE(shown("Bg1") && shown("Menu"));
  EXPECT_TRUE(n("inventory/right_arw").active_self()) << "the room's activation restores its arrows";
  EXPECT_FALSE(zc("bg") || zc("zoom5"));
  // The close button gets one frame more than the backdrop and the view before it must be gone.
  host.step();
  EXPECT_FALSE(zc("zoom_close"));
}

TEST_F(ViewsTest, EndConditionsStopTheSpotButItsCluesAreStillSet) {
  boot_rooms();
  play();
  struct Case {
    bool obj4, door2, opens;
  };
  // The terms of "obj4,door2" must all hold: with obj4 alone the spot still opens, and only the
  // third case stops it.
  for (const Case c : {Case{false, false, true}, Case{true, false, true}, Case{true, true, false}}) {
    Global::obj_arr[4] = c.obj4;
    Global::door_arr[2] = c.door2;
    // Cleared in each round, so that the flag can only come from the tap that follows.
    Global::seen_arr[9] = false;
    open("Bg1/spot6");
    EXPECT_TRUE(Global::seen_arr[9]) << "obj4=" << c.obj4 << " door2=" << c.door2;
    EXPECT_EQ(Global::zoom, c.opens) << "obj4=" << c.obj4 << " door2=" << c.door2;
    // A blocked spot leaves the room on screen, so there is a view to close only in the first two
    // rounds.
    if (c.opens) {
      settle();
      host.tap("zoom_container/zoom_close");
    }
    settle();
  }
  EXPECT_TRUE(log_contains("disabledd"));
  EXPECT_FALSE(n("Bg1/spot6").collider()->enabled) << "closed for good";
}

TEST_F(ViewsTest, ASolvedViewClosesGivesItsSpotTheSolvedLookAndALaterRunRebuildsIt) {
  boot_rooms();
  play();
  open("Bg1/spot5");
  solve(5);
  EXPECT_TRUE(shown("Bg1") && shown("Menu"));
  EXPECT_FALSE(zc("zoom5") || zc("bg"));
  EXPECT_FALSE(n("Bg1/spot5").collider()->enabled);
  EXPECT_FALSE(n("Bg1/spot5/panel").active_self());
  EXPECT_TRUE(n("open_eff").particles()->playing) << "open effect at the spot";
  // 0.9 s and then 1.1 s after solving lie on either side of spot5's hide_show_time of 1 s.
  host.step_seconds(0.9f);
  EXPECT_FALSE(n("Bg1/spot5/object").active_self()) << "the spot's own hide_show_time (1 s), not the reference's";
  host.step_seconds(0.2f);
  EXPECT_TRUE(n("Bg1/spot5/object").active_self());
  EXPECT_FALSE(n("Bg1/lamp").active_self());
  EXPECT_TRUE(n("Bg1/key").active_self());

  // Another spot of the same view only saves now.
  settle();
  // near5 keeps its own collider and still takes the tap; it stays shut because view 5 is already
  // recorded as solved.
  open("Bg1/near5");
  EXPECT_FALSE(Global::zoom);

  // The reboot clears the static state and rebuilds lamp, key and spot as they were at first, so
  // the solved look checked below can only come from the save that solve() wrote.
  reboot_rooms();
  resume();
  EXPECT_FALSE(n("Bg1/spot5/panel").active_self());
  EXPECT_TRUE(n("Bg1/spot5/object").active_self());
  EXPECT_FALSE(n("Bg1/spot5").collider()->enabled);
  EXPECT_FALSE(n("Bg1/lamp").active_self());
  EXPECT_TRUE(n("Bg1/key").active_self());
}

TEST_F(ViewsTest, TheSolvedLookLandsOnItsOwnSpotWhenAnotherViewOpensMeanwhile) {
  boot_rooms();
  play();
  open("Bg1/spot5");
  solve(5);
  // The delayed look is still pending at 0.3 s when spot7 becomes current_zoom_mc. It falls due at
  // 1 s, inside the next 0.8 s, and must go to the spot that was solved, not to the current one.
  host.step_seconds(0.3f);
  open("Bg1/spot7");
  ASSERT_EQ(Zoom_Touch::current_zoom_mc.get(), &n("Bg1/spot7"));
  host.step_seconds(0.8f);
  EXPECT_TRUE(n("Bg1/spot5/object").active_self());
  EXPECT_FALSE(n("Bg1/lamp").active_self());
  EXPECT_TRUE(n("Bg1/spot7/panel").active_self()) << "the open view's spot keeps its look";
  EXPECT_FALSE(n("Bg1/spot7/object").active_self());
}

TEST_F(ViewsTest, TheFinalViewEndsTheGameThreeSecondsAfterItCloses) {
  boot_rooms();
  play();
  open("Bg1/spot7");
  solve(7);
  // 2.9 s and 3.1 s bracket the three-second delay before the banner appears.
  host.step_seconds(2.9f);
  EXPECT_FALSE(shown("complete"));
  host.step_seconds(0.2f);
  EXPECT_TRUE(shown("complete"));
  EXPECT_TRUE(n("Bg1/spot7/char").active_self());
  host.tap("Bg1/spot5");  // the player can still tap during the animation
  host.step_seconds(1.0f);
  // The 2 is the char_scale given to spot7 in add_spots().
  EXPECT_FLOAT_EQ(n("Bg1/spot7/char").local_scale.x, 2);
  EXPECT_FLOAT_EQ(n("complete").local_scale.x, 100);
  // 100 is the height at which the fixture placed the banner, so the flight must end where the
  // scene put it.
  EXPECT_FLOAT_EQ(n("complete").local_position.y, 100) << "the banner flew home";
  EXPECT_FALSE(shown("GameComplete"));
  // The steps add up to 5.2 s since solving; at 4.1 s the end screen was still hidden.
  host.step_seconds(1.1f);
  EXPECT_TRUE(shown("GameComplete"));
  EXPECT_FALSE(shown("AndroidComplete"));
  EXPECT_FALSE(shown("inventory") || shown("Bg1") || shown("complete"));
  EXPECT_TRUE(Global::mouse_enabled);
}

TEST_F(ViewsTest, ClosingAContainerViewReturnsToTheViewBeneathOrToTheRoom) {
  boot_rooms();
  play();
  SceneNode& item_pic = n("inventory/Boxes").add_child("pic12");
  // Sets by hand the state and nodes that the close button has to undo. It takes item_pic by
  // reference, so it must not be called once that node is destroyed.
  auto open_container = [&] {
    // What pressing a container item does (inventory area): hide the picture, show inner1.
    Global::inner_open = true;
    Global::current_inner_num = 1;
    Global::current_inner_box = &item_pic;
    item_pic.set_active(false);
    n("zoom_container/inner1").set_active(true);
    n("zoom_container/ibg").set_active(true);
    n("zoom_container/zoom5").set_active(false);
  };
  // Added before the view opens: the opening counts as 1 and the return from the container view
  // makes it 2.
  ActivationCounter& puzzle = n("zoom_container/zoom5").add<ActivationCounter>();
  open("Bg1/spot5");
  open_container();
  settle();
  host.tap("zoom_container/zoom_close");
  host.step();
  EXPECT_TRUE(zc("zoom5")) << "back to the view";
  EXPECT_EQ(puzzle.activations, 2) << "the view's puzzle is activated again when the view shows again";
  EXPECT_FALSE(zc("inner1") || zc("ibg"));
  EXPECT_FALSE(Global::inner_open);
  EXPECT_TRUE(item_pic.active_self());
  EXPECT_FALSE(shown("Bg1"));
  EXPECT_FALSE(n("inventory/right_arw").active_self()) << "arrows stay hidden inside the view";

  settle();
  host.tap("zoom_container/zoom_close");
  settle();
  open_container();
  // From here on item_pic refers to a destroyed node and must not be touched. No view lies beneath
  // this time, so closing has to lead to the room.
  host.scene().destroy(item_pic);  // used up while its container view was open
  host.step();
  host.tap("zoom_container/zoom_close");
  host.step();
  EXPECT_TRUE(shown("Bg1") && shown("Menu"));
  EXPECT_FALSE(zc("bg") || zc("inner1"));
}

TEST_F(ViewsTest, SkipAndLockButtonsInsideAView) {
  boot_rooms();
  play();
  // The shared skip button acts by what sits on the open view, so view 5 gets a number lock and
  // view 6 a puzzle of another kind.
  n("zoom_container/zoom5").add<LockStandIn>();
  n("zoom_container/zoom6").add<OtherPuzzle>();

  // A number lock's own button is forwarded to the lock and does not shrink.
  open("Bg1/spot5");
  n("zoom_container/skip").set_active(true);
  host.press("zoom_container/zoom5/b1");
  // Eight frames with the button held give a press animation time to show; the scale is read
  // before the release for that reason.
  host.step(8);
  EXPECT_FLOAT_EQ(n("zoom_container/zoom5/b1").local_scale.x, 1);
  host.release();
  host.step();
  EXPECT_EQ(lock_buttons, std::vector<std::string>{"b1"});
  settle();

  // "skip" over a number lock skips at press time.
  host.press("zoom_container/skip");
  host.step();
  // Checked between press and release, which proves that the skip does not wait for the button to
  // come up.
  EXPECT_EQ(LockStandIn::calls, std::vector<std::string>{"skip_fun"});
  host.release();
  host.step();
  EXPECT_FALSE(Global::mouse_enabled);
  settle();
  EXPECT_TRUE(Global::mouse_enabled);
  host.tap("zoom_container/zoom_close");
  settle();

  // Over another puzzle, "skip" is that puzzle's: the button only gives the press feel and must
  // not reopen the gate the puzzle closed for its success.
  Global::obj_arr[4] = false;
  open("Bg1/spot6");
  n("zoom_container/skip").set_active(true);
  host.tap("zoom_container/skip");
  EXPECT_TRUE(Global::mouse_enabled) << "the button leaves the gate to the puzzle";
  host.step_seconds(0.1f);
  // Only 0.1 s after the tap, so the button's 0.2 s guard is still running. The next 0.3 s carry
  // the test past its end, where a guard that also set mouse_enabled would undo the puzzle's hold.
  Global::mouse_enabled = false;  // the puzzle's check succeeds and holds the gate until it closes
  host.step_seconds(0.3f);
  EXPECT_FALSE(Global::mouse_enabled) << "nothing reopens it inside the success window";
  EXPECT_EQ(Click_fun::clk_enable, 0) << "the guard still reopens";
  EXPECT_FLOAT_EQ(n("zoom_container/skip").local_scale.x, 1);
  // Still the one call from view 5: the second skip did not reach the lock.
  EXPECT_EQ(LockStandIn::calls.size(), 1u);
}

// Runs with the same spots and helpers on a host that reports Android.
class AndroidViewsTest : public ViewsTest {
 protected:
  AndroidViewsTest() : ViewsTest(PlatformId::Android) {}
};

TEST_F(AndroidViewsTest, TheBackdropWidthFactorIsTakenOnceAndTheEndingShowsTheAndroidScreen) {
  boot_rooms();
  play();
  // Set before the first opening, because the width factor is worked out then and kept.
  n("zoom_container/bg").local_scale = {0.02f, 1, 1};
  Global::ss_scale = 0.5f;
  open("Bg1/spot5");
  EXPECT_NEAR(n("zoom_container/bg").local_scale.x, 1.0f, 1e-5f);  // 0.02 * 100 / 1 * 0.5
  EXPECT_FLOAT_EQ(n("zoom_container/bg").local_scale.y, 50);
  settle();
  host.tap("zoom_container/zoom_close");
  settle();
  open("Bg1/spot7");
  // Taken again from the current width of 1.0, the factor would be 100 and the width 50; the kept
  // factor of 2 times 0.5 gives 1 again.
  EXPECT_NEAR(n("zoom_container/bg").local_scale.x, 1.0f, 1e-5f) << "not recomputed from the current scale";
  solve(7);
  // The same 5.2 s as the steps of the final-view test taken together.
  host.step_seconds(5.2f);
  EXPECT_TRUE(shown("AndroidComplete"));
  EXPECT_FALSE(shown("GameComplete"));
}

}  // namespace
}  // namespace lk::test
