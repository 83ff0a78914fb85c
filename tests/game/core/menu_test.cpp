/*
 * Drives the game menu with host taps and stepped time, then checks the global flags, the visible
 * nodes and the audio state that each press leaves behind. The Menu tests start from a booted
 * scene with Play already tapped, and most open the menu first. The waits matter: an accepted
 * press closes the input gate and a guard for 0.3 s, so a tap meant to work must come later than
 * that. The two platform fixtures at the end repeat the opening steps to check what the
 * walkthrough button does on each platform.
 */
#include <gtest/gtest.h>

#include "core_fixture.h"

namespace lk::test {
namespace {

class Menu : public CoreFixture {
 protected:
  // The base set-up has to run before boot(). The half second lets the scene behind Play appear;
  // if the menu button is still not shown, the fatal assertion makes gtest skip the test body.
  void SetUp() override {
    CoreFixture::SetUp();
    boot();
    host.tap("Title/Play_Page/Play");
    host.step_seconds(0.5f);
    ASSERT_TRUE(shown("Menu/setting_btn"));
  }
  // Waits 0.4 s, longer than both the slide and the 0.3 s guard, so callers can tap a menu button
  // at once. A failed assertion here leaves only this helper; the calling test goes on.
  void open_menu() {
    host.tap("Menu/setting_btn");
    host.step_seconds(0.4f);
    ASSERT_TRUE(Global::menu_open);
  }
  // Local x of the panel: 256 when fully open, 639 when closed.
  float menu_x() { return n("Menu").local_position.x; }
};

TEST_F(Menu, OpeningSlidesThePanelInAndBlocksTheScene) {
  const std::string path = save_path();
  // With the file from boot gone, finding one after the tap proves that the press itself saved.
  remove_file(path);
  host.tap("Menu/setting_btn");
  EXPECT_TRUE(Global::menu_open) << "blocked from the release on";
  EXPECT_FALSE(Global::mouse_enabled);
  EXPECT_TRUE(Global::save_file_exists(path)) << "every accepted menu press saves";
  for (const char* b : {"Menu/Walkthrough", "Menu/sfx_sound", "Menu/bg_sound", "Menu/setting_btn/close"})
    EXPECT_TRUE(shown(b)) << b;
  EXPECT_FALSE(shown("Menu/setting_btn/on"));
  EXPECT_EQ(audio.started_count("Clk_snd"), 1);
  host.step_seconds(0.35f);
  EXPECT_FLOAT_EQ(menu_x(), 256);
  EXPECT_TRUE(Global::mouse_enabled) << "the gate opens again 0.3 s later";
}

TEST_F(Menu, ClosingKeepsTheSceneBlockedUntilTheSlideEnds) {
  open_menu();
  host.tap("Menu/setting_btn");
  // The two steps straddle the end of the slide: at 0.2 s the panel is still moving, at 0.35 s it
  // has finished.
  host.step_seconds(0.2f);
  EXPECT_TRUE(Global::menu_open) << "still sliding out";
  EXPECT_TRUE(shown("Menu/sfx_sound"));
  host.step_seconds(0.15f);
  EXPECT_FALSE(Global::menu_open);
  EXPECT_TRUE(Global::mouse_enabled);
  EXPECT_EQ(Menu_Script::clk_enab, 0);
  EXPECT_FLOAT_EQ(menu_x(), 639);
  for (const char* b : {"Menu/Walkthrough", "Menu/sfx_sound", "Menu/bg_sound"}) EXPECT_FALSE(shown(b)) << b;
  EXPECT_TRUE(shown("Menu/setting_btn/on"));
  EXPECT_FALSE(shown("Menu/setting_btn/close"));
}

TEST_F(Menu, ASecondTapWithinTheGuardDoesNothing) {
  open_menu();
  host.tap("Menu/sfx_sound");
  EXPECT_FALSE(Global::vfx_sound);
  host.step_seconds(0.1f);
  host.tap("Menu/sfx_sound");
  EXPECT_FALSE(Global::vfx_sound) << "refused: 0.3 s have not passed";
  // Together with the 0.1 s above, about 0.4 s have passed since the accepted tap, so this one
  // counts.
  host.step_seconds(0.3f);
  host.tap("Menu/sfx_sound");
  EXPECT_TRUE(Global::vfx_sound);
  EXPECT_TRUE(shown("Menu/sfx_sound/on"));
  EXPECT_FALSE(shown("Menu/sfx_sound/off"));
}

TEST_F(Menu, EffectsOffKeepsMusicMusicOffStopsItAndOnRestartsIt) {
  ASSERT_TRUE(audio.is_playing("Bg_snd"));
  open_menu();
  host.tap("Menu/sfx_sound");
  host.step_seconds(0.35f);
  EXPECT_FALSE(Global::vfx_sound);
  EXPECT_TRUE(shown("Menu/sfx_sound/off"));
  EXPECT_TRUE(audio.is_playing("Bg_snd"));

  host.tap("Menu/bg_sound");
  EXPECT_FALSE(audio.is_playing("Bg_snd")) << "stopped at once";
  EXPECT_TRUE(shown("Menu/bg_sound/off"));
  host.step_seconds(0.35f);
  // Counted while the music is stopped, so the later difference of one is the restart alone.
  const int starts = audio.started_count("Bg_snd");
  host.tap("Menu/bg_sound");
  EXPECT_TRUE(audio.is_playing("Bg_snd")) << "music ignores the effects switch";
  EXPECT_EQ(audio.started_count("Bg_snd"), starts + 1);
  // Position 0 shows that the track starts over instead of resuming where it stopped.
  EXPECT_DOUBLE_EQ(audio.channel("Bg_snd")->position, 0);
  EXPECT_TRUE(shown("Menu/bg_sound/on"));
}

TEST_F(Menu, AReleaseWithTheGateClosedEndsThePressAndTheMenuStaysAlive) {
  open_menu();
  const Vec3 scale = n("Menu/Walkthrough").local_scale;
  host.press("Menu/Walkthrough");
  host.step_seconds(0.15f);
  EXPECT_FLOAT_EQ(n("Menu/Walkthrough").local_scale.x, scale.x * 0.9f);
  Global::mouse_enabled = false;  // another action closes the gate while the button is held
  host.release();
  host.step();
  EXPECT_EQ(EMP_Script::calls, std::vector<std::string>{"load_ads"}) << "no walkthrough dialog";
  EXPECT_FALSE(Global::mouse_enabled) << "the refused release leaves the gate to its owner";
  host.step_seconds(0.35f);
  EXPECT_EQ(n("Menu/Walkthrough").local_scale, scale) << "the press look is undone";
  EXPECT_EQ(Menu_Script::clk_enab, 0) << "the guard returns to idle";

  Global::mouse_enabled = true;
  host.tap("Menu/sfx_sound");
  EXPECT_FALSE(Global::vfx_sound) << "the menu still works";
}

TEST_F(Menu, APressCancelledByTheHostStillFreesTheGuard) {
  open_menu();
  host.press("Menu/bg_sound");
  host.step();
  EXPECT_EQ(Menu_Script::clk_enab, 1);
  // Deactivating the held button cancels its press, so the release that follows must not switch
  // the music off.
  n("Menu/bg_sound").set_active(false);
  host.release();
  host.step_seconds(0.35f);
  EXPECT_EQ(Menu_Script::clk_enab, 0);
  EXPECT_TRUE(audio.is_playing("Bg_snd")) << "the cancelled press did not act";
}

// Derives from CoreFixture and not from Menu because the platform is chosen in the base
// constructor.
class AndroidMenu : public CoreFixture {
 protected:
  AndroidMenu() : CoreFixture(PlatformId::Android) {}
};

TEST_F(AndroidMenu, WalkthroughAsksTheAdService) {
  boot();
  host.tap("Title/Play_Page/Play");
  host.step_seconds(0.5f);
  host.tap("Menu/setting_btn");
  host.step_seconds(0.4f);
  host.tap("Menu/Walkthrough");
  EXPECT_EQ(EMP_Script::calls.back(), "ShowRewardedAds");
  EXPECT_TRUE(host.platform().opened_urls.empty());
}

class WebMenu : public CoreFixture {
 protected:
  WebMenu() : CoreFixture(PlatformId::WebPage) {}
};

TEST_F(WebMenu, WalkthroughOpensThePageWithoutAnAd) {
  boot();
  host.tap("Title/Play_Page/Play");
  host.step_seconds(0.5f);
  host.tap("Menu/setting_btn");
  host.step_seconds(0.4f);
  host.tap("Menu/Walkthrough");
  EXPECT_EQ(host.platform().opened_urls, std::vector<std::string>{"https://walkthrough.example/game"});
  // The start-up call is still the only entry, so no ad was requested.
  EXPECT_EQ(EMP_Script::calls, std::vector<std::string>{"load_ads"});
}

}  // namespace
}  // namespace lk::test
