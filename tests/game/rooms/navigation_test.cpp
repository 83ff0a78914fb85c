// Rooms, arrows and passages, and the shared press guards of arrows and buttons, played through
// taps on the fixture scene.
#include "rooms_fixture.h"

namespace lk::test {
namespace {

// Drives the rooms through taps. A move takes effect in the frames after the release, and the
// guards stay taken for 0.2 s, so the tests call settle() between presses that should both count.
class NavigationTest : public RoomsFixture {
 protected:
  SceneNode& arrow(const char* name) { return n(std::string("inventory/") + name); }
  // Taps and runs one more frame, so that the room change can be checked at once. It does not wait
  // for the guards to reopen.
  void go(const char* path) {
    host.tap(path);
    host.step();
  }
};

TEST_F(NavigationTest, ArrowsFollowTheRoomAndMoveThePlayer) {
  boot_rooms();
  play();
  ASSERT_TRUE(shown("Bg1"));
  EXPECT_FALSE(arrow("left_arw").active_self()) << "room 1 has no left neighbour";
  EXPECT_TRUE(arrow("right_arw").active_self());
  EXPECT_EQ(arrow("right_arw").sprite()->sorting_order, 10) << "arrows draw above the room";
  EXPECT_TRUE(Global::seen_arr[3] && Global::seen_arr[8]) << "room clue list \" 3, 8\"";
  EXPECT_TRUE(Global::resume);
  EXPECT_TRUE(Global::save_file_exists(save_path()));
  EXPECT_EQ(RoomAds::count("OnInitializationComplete"), 1);

  go("inventory/right_arw");
  EXPECT_TRUE(shown("Bg2"));
  EXPECT_FALSE(shown("Bg1"));
  EXPECT_EQ(Global::current_bg, 2);
  EXPECT_TRUE(log_contains("current_bg2"));
  EXPECT_FALSE(Global::mouse_enabled) << "input stays closed for 0.2 s after a move";
  EXPECT_TRUE(arrow("left_arw").active_self());
  // The left arrow is turned by 180 degrees to point the other way.
  EXPECT_FLOAT_EQ(arrow("left_arw").local_euler.z, 180);
  EXPECT_FALSE(arrow("right_arw").active_self());
  settle();
  EXPECT_TRUE(Global::mouse_enabled);
  EXPECT_EQ(Bgmove::bgmove_enable, 0);

  // Coming back repeats the activation but not the room start: its clues are not set again.
  Global::seen_arr[3] = false;
  go("inventory/left_arw");
  EXPECT_TRUE(shown("Bg1"));
  EXPECT_FALSE(Global::seen_arr[3]);
  // One call per activation: Bg1 at the start, Bg2, then Bg1 again.
  EXPECT_EQ(RoomAds::count("OnInitializationComplete"), 3);
  EXPECT_TRUE(RoomAds::count("ShowBannerAds") == 0) << "the banner call is for Android only";
}

// The game's developer prints (moves, presses, views) are debug lines: kept for tests and tools,
// off in release logs; none reaches the info level.
TEST_F(NavigationTest, DeveloperPrintsAreDebugLines) {
  // Gives the run a view to open, which produces the zoom_num7 and zoom_closeTrue prints.
  extra = [this] { spot(*host.scene().find("Bg1"), "spot7", {0, 200}); };
  boot_rooms();
  play();
  go("inventory/right_arw");
  settle();
  go("inventory/left_arw");
  settle();
  host.tap("Bg1/spot7");
  host.step();
  settle();
  go("zoom_container/zoom_close");
  for (const char* print : {"click_funTrue", "current_bg2", "zoom_num7", "zoom_closeTrue", "save file not exist"})
    EXPECT_TRUE(log_contains(print, LogLevel::Debug)) << print;
  for (const LogLine& l : log_lines()) {
    if (l.level == LogLevel::Debug) continue;
    // rfind with position 0 matches at the very start of the text, so a line that merely mentions
    // one of these words further on is accepted.
    for (const char* print : {"click_fun", "current_bg", "zoom_num", "zoom_close", "load game", "save file not exist"})
      EXPECT_NE(l.text.rfind(print, 0), 0u) << log_level_name(l.level) << ": " << l.text;
  }
}

TEST_F(NavigationTest, ASecondPressWithinTheGuardOrUnderTheMenuDoesNothing) {
  boot_rooms();
  play();
  go("inventory/right_arw");
  // Together with the frames already run this stays below the 0.2 s of the guard.
  host.step_seconds(0.1f);
  go("inventory/left_arw");
  EXPECT_TRUE(shown("Bg2")) << "pressed 0.13 s after the move";
  // Lets the guard run out first, so that the menu is the one thing left to refuse the next press.
  settle();
  Global::menu_open = true;
  go("inventory/left_arw");
  EXPECT_TRUE(shown("Bg2")) << "menu open";
  Global::menu_open = false;
  go("inventory/left_arw");
  EXPECT_TRUE(shown("Bg1"));
}

TEST_F(NavigationTest, ReleasingAwayFromTheArrowStillMoves) {
  boot_rooms();
  play();
  host.press("inventory/right_arw");
  host.step(3);
  // The pointer is let go at a point away from the arrow. The move belongs to the press, and the
  // release triggers it wherever it lands.
  host.pointer_up({0, -100});
  host.step();
  EXPECT_TRUE(shown("Bg2"));
}

// The number in a passage's name selects the room, so pas3 leads to Bg3. A name without a number,
// or with one that has no room, must log an error and leave the current room shown.
TEST_F(NavigationTest, PassagesLeadByNameAndABadOneKeepsThePlayerInTheRoom) {
  extra = [this] {
    SceneNode& bg2 = *host.scene().find("Bg2");
    clicker(bg2, "pas9", {-300, 200}).add<Bgmove>();  // no room 9
    clicker(bg2, "pa", {-300, -200}).add<Bgmove>();   // no number at all
  };
  boot_rooms();
  play();
  go("inventory/right_arw");
  settle();
  for (const char* bad : {"Bg2/pasX", "Bg2/pas9", "Bg2/pa"}) {
    clear_log();
    go(bad);
    EXPECT_TRUE(shown("Bg2")) << bad;
    EXPECT_EQ(Global::current_bg, 2) << bad;
    EXPECT_TRUE(log_contains("Bgmove", LogLevel::Error)) << bad;
    // The refused move has still taken the guard and closed the gate. If they did not reopen, the
    // player would be stuck in the room, and the next passage in this loop would fail as well.
    settle();
    EXPECT_TRUE(Global::mouse_enabled) << bad << ": input reopens";
    EXPECT_EQ(Bgmove::bgmove_enable, 0) << bad;
  }
  go("Bg2/pas3");
  EXPECT_TRUE(shown("Bg3"));
  EXPECT_FALSE(shown("Bg2"));
}

TEST_F(NavigationTest, ArrowGuardReopensWhenTheGateClosedBeforeTheRelease) {
  boot_rooms();
  play();
  host.press("inventory/right_arw");
  // Gives the arrow time to shrink to its pressed size before the gate closes.
  host.step(10);
  EXPECT_LT(arrow("right_arw").local_scale.x, 0.95f) << "pressed look";
  Global::mouse_enabled = false;  // something closed the gate meanwhile
  host.release();
  host.step();
  EXPECT_TRUE(shown("Bg1")) << "no move with the gate closed";
  // A little over the 0.2 s delay. Restoring the scale and the guard must not depend on whether
  // the move was carried out.
  host.step_seconds(0.25f);
  EXPECT_FLOAT_EQ(arrow("right_arw").local_scale.x, 1) << "scale restored";
  EXPECT_EQ(Bgmove::bgmove_enable, 0) << "guard reopened";
  // The arrow did not close the gate this time, so opening it would undo what some other part of
  // the game asked for.
  EXPECT_FALSE(Global::mouse_enabled) << "the gate is not the arrow's to open";
  Global::mouse_enabled = true;
  go("inventory/right_arw");
  EXPECT_TRUE(shown("Bg2"));
}

// A passage destroyed while it is held (its room rebuilt, say) reopens the guard it took, so the
// arrows never stay dead.
TEST_F(NavigationTest, APassageDestroyedWhileHeldReopensTheArrowGuard) {
  boot_rooms();
  play();
  go("inventory/right_arw");
  settle();
  ASSERT_TRUE(shown("Bg2"));
  host.press("Bg2/pas3");
  host.step();
  // The press itself takes the guard, before any release.
  EXPECT_EQ(Bgmove::bgmove_enable, 1);
  host.scene().destroy(n("Bg2/pas3"));
  host.step();
  // The node is gone by now, so the release reaches no passage; the guard has to be given back
  // when the passage is destroyed.
  host.release();
  host.step();
  EXPECT_EQ(Bgmove::bgmove_enable, 0);
  go("inventory/left_arw");
  EXPECT_TRUE(shown("Bg1"));
}

TEST_F(NavigationTest, ButtonGuardReopensWhenTheGateClosedOrTheButtonVanished) {
  boot_rooms();
  play();
  // The reference stays valid through the test, because the button is deactivated and never
  // destroyed.
  SceneNode& btn = n("inventory/ipanel_down");
  host.press("inventory/ipanel_down");
  host.step();
  EXPECT_TRUE(n("inventory/ipanel_down/glow").active_self());
  EXPECT_EQ(Click_fun::clk_enable, 1);
  Global::mouse_enabled = false;
  host.release();
  host.step();
  EXPECT_FALSE(n("inventory/ipanel_down/glow").active_self());
  // Closing the gate during the press cancels the action, while the glow and the guard must still
  // be cleared.
  EXPECT_TRUE(BarStandIn::calls.empty()) << "no action";
  settle();
  EXPECT_EQ(Click_fun::clk_enable, 0);
  Global::mouse_enabled = true;

  // Deactivated between press and release: the host cancels, and the guard still reopens.
  host.press("inventory/ipanel_down");
  host.step();
  btn.set_active(false);
  host.release();
  host.step();
  settle();
  EXPECT_EQ(Click_fun::clk_enable, 0);
  btn.set_active(true);
  // After both interrupted presses the button works again, and the list shows that this is the
  // first action to get through.
  go("inventory/ipanel_down");
  EXPECT_EQ(BarStandIn::calls, std::vector<std::string>{"down"});
}

// The second button's press falls into the first one's guard and is refused. Its release must then
// do nothing, or the sound would be switched off by a press that never counted.
TEST_F(NavigationTest, ARefusedPressDoesNotActOnItsReleaseInsideAnotherButtonsGuard) {
  extra = [this] {
    SceneNode& snd = clicker(*host.scene().find("inventory"), "sound", {0, -300});
    snd.add<Click_fun>();
    snd.add_child("off").set_active(false);
  };
  boot_rooms();
  play();
  go("inventory/ipanel_down");
  go("inventory/sound");  // inside ipanel_down's 0.2 s guard
  EXPECT_FALSE(audio.paused());
  EXPECT_FLOAT_EQ(n("inventory/sound").local_scale.x, 1) << "the refused button keeps its size";
  settle();
  // The same tap after the guard has run out pauses the sound, and the next one resumes it, so the
  // earlier refusal came from the guard alone.
  go("inventory/sound");
  EXPECT_TRUE(audio.paused());
  EXPECT_TRUE(n("inventory/sound/off").active_self());
  settle();
  go("inventory/sound");
  EXPECT_FALSE(audio.paused());
  EXPECT_FALSE(n("inventory/sound/off").active_self());
}

TEST_F(NavigationTest, AndroidShowsTheBannerAtTheFirstRoomOnly) {
  // A separate fixture platform: the first room started in a run asks for the banner once.
  host.platform().platform_id = PlatformId::Android;
  boot_rooms();
  play();
  EXPECT_EQ(RoomAds::count("ShowBannerAds"), 1);
  go("inventory/right_arw");
  settle();
  // Entering a second room leaves the count at 1.
  EXPECT_EQ(RoomAds::count("ShowBannerAds"), 1);
}

TEST_F(NavigationTest, LinkButtonsOpenTheirAddressesThroughThePlatform) {
  extra = [this] {
    SceneNode& inv = *host.scene().find("inventory");
    const std::pair<const char*, float> buttons[] = {{"Web_logo", -200}, {"Walkthrough", 0}, {"Android_link", 200}};
    for (auto [name, x] : buttons) {
      // Reuses a button the scene already has and adds it otherwise, so that no two nodes share a
      // name and the path finds the one with the script.
      SceneNode* b = inv.find_child(name);
      if (!b) b = &inv.add_child(name);
      b->local_position = {x, 300, 0};
      b->add_collider().size = {80, 80};
      b->add<Click_fun>();
    }
    global->android = "javascript:alert(1)";  // not an address a button may open
  };
  struct Case {
    PlatformId platform;
    const char* button;
    std::vector<std::string> opened;
    int rewarded;
  };
  // Walkthrough depends on the platform: nothing on Other, the address on a web page, a rewarded
  // ad on Android. Android_link opens nothing because its address is refused.
  const Case cases[] = {
      {PlatformId::Other, "Web_logo", {"https://marrowtide.example/"}, 0},
      {PlatformId::Other, "Android_link", {}, 0},
      {PlatformId::Other, "Walkthrough", {}, 0},
      {PlatformId::WebPage, "Walkthrough", {"https://walkthrough.example/game"}, 0},
      {PlatformId::Android, "Walkthrough", {}, 1},
  };
  bool first = true;
  for (const Case& c : cases) {
    host.platform().platform_id = c.platform;
    // The platform object outlives a reboot, and each case compares the whole list, so addresses
    // from the case before must go.
    host.platform().opened_urls.clear();
    // The first case starts the rooms from nothing; later ones restart them for the new platform.
    first ? boot_rooms() : reboot_rooms();
    first = false;
    play();
    n("inventory").set_active(true);
    go((std::string("inventory/") + c.button).c_str());
    EXPECT_EQ(host.platform().opened_urls, c.opened) << platform_name(c.platform) << " " << c.button;
    EXPECT_EQ(RoomAds::count("ShowRewardedAds"), c.rewarded) << platform_name(c.platform) << " " << c.button;
  }
}

TEST_F(NavigationTest, GuardsAndTheGateReopenTwoTenthsOfASecondAfterTheRelease) {
  boot_rooms();
  play();
  struct Case {
    const char* path;
    // A pointer and not a value, so that the checks read the counter as it changes while the
    // frames run.
    const int* guard;
  };
  for (const Case c :
       {Case{"inventory/right_arw", &Bgmove::bgmove_enable}, Case{"inventory/ipanel_down", &Click_fun::clk_enable}}) {
    host.press(c.path);
    host.release();  // runs the release frame
    // Just short of the 0.2 s: the guard and the gate must both still be closed.
    host.step_seconds(0.18f);
    EXPECT_NE(*c.guard, 0) << c.path;
    EXPECT_FALSE(Global::mouse_enabled) << c.path;
    // Two more frames carry the time past 0.2 s. Checking both sides this closely catches a delay
    // that became shorter as well as one that became longer.
    host.step(2);
    EXPECT_EQ(*c.guard, 0) << c.path;
    EXPECT_TRUE(Global::mouse_enabled) << c.path;
    settle();
  }
}

}  // namespace
}  // namespace lk::test
