// Both endings (the final target and the final view) reach the completion screen of the build,
// and the save file then holds a finished, not resumable game.
#include "inventory_fixture.h"

namespace lk::test {
namespace {

class EndingTest : public InventoryFixture {
 protected:
  explicit EndingTest(PlatformId id = PlatformId::Other) : InventoryFixture(id) {}

  void SetUp() override {
    InventoryFixture::SetUp();
    scene_extra = [this] {
      object(15, {-500, 300});
      object(3, {-400, 300});
      target("board9", {300, -150}, {15}).char_scale = 2;
      target("board1", {-300, -150}, {3});
      SceneNode& bg1 = *host.scene().find("Bg1");
      spot(bg1, "spot7", {0, 150}).char_scale = 3;
      spot(bg1, "spot5", {-200, 150});
      global->Zoom_Touch = host.scene().find("Bg1/spot7");
      SceneNode& ac = *host.scene().find("AndroidComplete");
      ac.add_child("Score").add_text();
      ac.add<AndroidComplete>();
    };
  }
  const char* screen() const { return host_platform() == PlatformId::Android ? "AndroidComplete" : "GameComplete"; }
  const char* other_screen() const {
    return host_platform() == PlatformId::Android ? "GameComplete" : "AndroidComplete";
  }
  PlatformId host_platform() const { return const_cast<EndingTest*>(this)->host.platform().platform_id; }

  void final_target() {
    boot_rooms();
    play();
    collect(15);
    collect(3);
    ASSERT_TRUE(audio.is_playing("Bg_snd"));
    use(15, "Bg1/board9");
    EXPECT_TRUE(Inventory_Script::game_end);
    EXPECT_FALSE(Global::mouse_enabled);
    EXPECT_FALSE(audio.is_playing("Bg_snd"));
    EXPECT_EQ(picture(15)->local_position, (Vec3{5000, 5000, 1000})) << "the last item is parked, not removed";
    EXPECT_EQ(Global::inv_arr, (std::vector<int>{0, 0, 0, 0, 15, 3}));

    use(3, "Bg1/board1");  // no item can be used once the game has ended
    EXPECT_FALSE(Global::hit_arr[3]);
    EXPECT_EQ(picture(3)->local_position, (Vec3{0, 0, 0}));

    host.step_seconds(1.6f);  // about 1.8 s since the drop
    EXPECT_FALSE(shown("complete"));
    host.step_seconds(0.3f);
    EXPECT_TRUE(shown("complete"));
    EXPECT_EQ(started("Gameover_snd"), 1);
    EXPECT_TRUE(n("Bg1/board9/char").active_self());
    host.step_seconds(1.1f);
    EXPECT_FLOAT_EQ(n("Bg1/board9/char").local_scale.x, 2);
    EXPECT_FLOAT_EQ(n("complete").local_scale.x, 100);
    EXPECT_FALSE(shown(screen()));
    EXPECT_FALSE(Global::mouse_enabled) << "input stays locked until the completion screen";
    host.step_seconds(2.0f);
    expect_completion_screen();
    EXPECT_EQ(saved().inv_arr, (std::vector<int>{0, 0, 0, 0, 15, 3}));
    EXPECT_TRUE(saved().hit_arr[15]);
  }

  void final_view() {
    boot_rooms();
    play();
    host.tap("Bg1/spot7");
    host.step();
    Global::code_arr[7] = true;
    global->SaveGame();
    Global::on<Zoom_Touch>(global->Zoom_Touch)->hide_show_fun();
    Global::zoom = false;
    Global::mouse_enabled = true;
    settle();
    host.tap("Bg1/spot5");  // input stays open: another view opens during the wait
    host.step();
    ASSERT_TRUE(Global::zoom);
    ASSERT_TRUE(shown("zoom_container/zoom5"));
    host.step_seconds(3.0f);
    EXPECT_TRUE(n("Bg1/spot7/char").active_self());
    EXPECT_FALSE(shown(screen()));
    host.step_seconds(2.1f);
    expect_completion_screen();
    EXPECT_FALSE(Global::zoom);
    EXPECT_FALSE(n("zoom_container/zoom5").active_self()) << "an open view does not survive the ending";
    EXPECT_FALSE(n("zoom_container/zoom_close").active_self());
    EXPECT_TRUE(saved().code_arr[7]);
  }

  void expect_completion_screen() {
    EXPECT_TRUE(shown(screen()));
    EXPECT_FALSE(shown(other_screen()));
    EXPECT_FALSE(shown("inventory") || shown("Bg1") || shown("complete") || shown("Box"));
    EXPECT_TRUE(Global::mouse_enabled);
    host.step(2);
    EXPECT_FALSE(Global::resume);
    EXPECT_FALSE(saved().resume) << "the title offers no resume after the end";
    if (host_platform() == PlatformId::Android) {
      EXPECT_EQ(n("AndroidComplete/Score").text()->text, std::to_string(Global::Score));
      EXPECT_FALSE(shown("Menu"));
    }
  }
};

class EndingAndroidTest : public EndingTest {
 protected:
  EndingAndroidTest() : EndingTest(PlatformId::Android) {}
};

TEST_F(EndingTest, TheFinalTargetReachesTheCompletionScreen) { final_target(); }
TEST_F(EndingAndroidTest, TheFinalTargetReachesTheAndroidCompletionScreen) { final_target(); }
TEST_F(EndingTest, TheFinalViewReachesTheCompletionScreenAndClosesAnOpenView) { final_view(); }
TEST_F(EndingAndroidTest, TheFinalViewReachesTheAndroidCompletionScreen) { final_view(); }

// Re-openings scheduled just before the final drop (a pick-up's landing icon, an inventory
// scroll's button guard) must not open input during the ending: frame by frame it stays shut
// until the completion screen shows.
class EndingLockTest : public EndingTest {
 protected:
  // Taps `tap_first`, waits `wait` seconds and drops the last item on the final target (the
  // drag itself takes 8 frames).
  void drop_after(const char* tap_first, float wait) {
    boot_rooms();
    play();
    collect(15);
    host.tap(tap_first);
    if (wait > 0) host.step_seconds(wait);
    ASSERT_FALSE(Global::mouse_enabled) << "the tap closed input, to be reopened later";
    use(15, "Bg1/board9");
    ASSERT_TRUE(Inventory_Script::game_end);
    int open_frames = 0;
    for (int i = 0; i < 60 * 6 && !shown(screen()); ++i) {
      if (Global::mouse_enabled) ++open_frames;
      host.step();
    }
    EXPECT_EQ(open_frames, 0) << "frames with input open during the ending";
    EXPECT_TRUE(shown(screen()));
    EXPECT_TRUE(Global::mouse_enabled) << "the completion screen reopens input";
  }
};

TEST_F(EndingLockTest, APickUpJustBeforeTheFinalDropDoesNotReopenInput) { drop_after("Bg1/obj3", 0.3f); }
TEST_F(EndingLockTest, AnInventoryScrollJustBeforeTheFinalDropDoesNotReopenInput) {
  drop_after("inventory/i_btn/ipanel_up", 0);  // its guard reopens 0.2 s after the tap
}

// The final view: the player may tap during the 3 s wait, but once its ending starts a button
// guard released just before cannot reopen input.
TEST_F(EndingTest, TheFinalViewsEndingLocksInputUntilTheCompletionScreen) {
  boot_rooms();
  play();
  collect(15);
  host.tap("Bg1/spot7");
  host.step();
  Global::code_arr[7] = true;
  Global::on<Zoom_Touch>(global->Zoom_Touch)->hide_show_fun();
  Global::zoom = false;
  Global::mouse_enabled = true;
  host.step_seconds(2.9f);
  host.tap("inventory/i_btn/ipanel_up");  // its guard reopens input 0.2 s later
  int open_frames = 0;
  for (int i = 0; i < 60 * 3 && !shown(screen()); ++i) {
    if (Global::mouse_enabled && n("Bg1/spot7/char").active_self()) ++open_frames;
    host.step();
  }
  EXPECT_EQ(open_frames, 0) << "frames with input open during the final view's ending";
  EXPECT_TRUE(shown(screen()));
  EXPECT_TRUE(Global::mouse_enabled);
}

TEST_F(EndingTest, TheEndingRunsEvenWhenTheLastItemIsRemovedMeanwhile) {
  boot_rooms();
  play();
  collect(15);
  use(15, "Bg1/board9");
  global->iobj_remove_fun(15);  // its box and picture go away before the 2 s are over
  host.step_seconds(5.2f);
  EXPECT_TRUE(shown(screen()));
  EXPECT_TRUE(Global::mouse_enabled);
}

}  // namespace
}  // namespace lk::test
