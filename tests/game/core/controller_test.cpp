#include <gtest/gtest.h>

#include <set>

#include "core_fixture.h"

namespace lk::test {
namespace {

class Controller : public CoreFixture {};

// The close button shows when zoom or inner is set. The pop-up button needs entered and loaded,
// with zoom, inner and testing all off. The third row is the one that shows it, and every other
// row differs from that row in a single flag.
TEST_F(Controller, ViewCloseButtonAndPopupButtonFollowTheScreenState) {
  boot();
  struct Case {
    bool zoom, inner, entered, loaded, testing;
    bool close_shown, popup_shown;
  } cases[] = {
      {true, false, true, true, false, true, false},    {false, true, true, true, false, true, false},
      {false, false, true, true, false, false, true},   {false, false, true, true, true, false, false},
      {false, false, false, true, false, false, false}, {false, false, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " inner " << c.inner << " entered " << c.entered
                                    << " loaded " << c.loaded << " testing " << c.testing);
    Global::zoom = c.zoom;
    Global::inner_open = c.inner;
    Global::Bg_Entered = c.entered;
    Global::popup_loaded = c.loaded;
    global->testing = c.testing;
    // The scale is spoiled again for each case, so finding 100 below proves that the controller
    // restores it whenever the button is shown.
    n("zoom_container/zoom_close").local_scale = {90, 90, 1};  // as a press animation leaves it
    host.step();
    EXPECT_EQ(n("zoom_container/zoom_close").active_self(), c.close_shown);
    EXPECT_EQ(n("inventory/pop_up_btn").active_self(), c.popup_shown);
    if (c.close_shown) {
      EXPECT_EQ(n("zoom_container/zoom_close").local_scale, (Vec3{100, 100, 1}));
    }
  }
}

TEST_F(Controller, EnteringARoomHidesTheHouseAd) {
  boot();
  host.step();
  // The fixture leaves the house ad active, so it is the controller that turns it off after
  // Bg_Entered is set.
  EXPECT_TRUE(n("My_Ads/My_Ita").active_self());
  Global::Bg_Entered = true;
  host.step();
  EXPECT_FALSE(n("My_Ads/My_Ita").active_self());
}

TEST_F(Controller, BackKeyAsksForTheExitDialogOncePerPressOnEveryScreen) {
  boot();
  // Drops whatever start-up recorded, because the lists below are compared in full.
  EMP_Script::calls.clear();
  host.tap_key(Key::Escape);
  // Several frames after one press must still give a single request.
  host.step(3);
  EXPECT_EQ(EMP_Script::calls, std::vector<std::string>{"Quit_fun"}) << "on the title";
  host.tap("Title/Play_Page/Play");
  host.tap_key(Key::Back);
  host.step();
  EXPECT_EQ(EMP_Script::calls, (std::vector<std::string>{"Quit_fun", "Quit_fun"})) << "during play";
}

// Each pass is a complete new run, and reboot() does not reseed, so the draws continue from the
// fixture's fixed seed. With six equally likely skins, 40 runs would miss at least one about 0.4 %
// of the time; a change in the seed or in the number of draws can therefore alter the result.
TEST_F(Controller, BoxSkinIsOneOfSixAndSharedByTheTemplate) {
  std::set<std::string> drawn;
  for (int run = 0; run < 40; ++run) {
    reboot();
    ASSERT_NE(n("Box").sprite(), nullptr);
    const std::string skin = n("Box").sprite()->picture;
    EXPECT_EQ(n("iBox").sprite()->picture, skin);
    drawn.insert(skin);
  }
  EXPECT_EQ(drawn, (std::set<std::string>{"box1", "box2", "box3", "box4", "box5", "box6"}));
}

TEST_F(Controller, TestOverlayShowsViewOrRoomData) {
  boot();
  Global::zoom = true;
  global->test_fun("12", true, "3,4", 7);
  EXPECT_TRUE(n("testing_mc").active_self());
  EXPECT_TRUE(n("testing_mc/view").active_self());
  EXPECT_EQ(n("testing_mc/zoom").text()->text, "Zoom-12");
  EXPECT_EQ(n("testing_mc/clue").text()->text, "Clue-True");
  EXPECT_EQ(n("testing_mc/i_remove").text()->text, "Remove-3,4");
  EXPECT_EQ(n("testing_mc/hint").text()->text, "Hint-7");

  Global::zoom = false;
  // Outside a view the first argument moves to the clue line, and the zoom and hint lines must
  // lose the text left by the call above.
  global->test_fun("5,6", false, "0", 0);
  EXPECT_FALSE(n("testing_mc/view").active_self());
  EXPECT_EQ(n("testing_mc/zoom").text()->text, "");
  EXPECT_EQ(n("testing_mc/clue").text()->text, "Hint Showing-5,6");
  EXPECT_EQ(n("testing_mc/hint").text()->text, "");

  global->testing_disable();
  EXPECT_FALSE(global->testing);
  EXPECT_FALSE(n("testing_mc").active_self());
  EXPECT_FALSE(n("Title/Test_Btn").active_self());
  // Once testing is disabled, the call that showed the overlay before must leave it hidden.
  global->test_fun("12", true, "0", 0);
  EXPECT_FALSE(n("testing_mc").active_self());
}

// Shakes start at 0, 0.2 and 0.4 s and the position is read at 1.1 s. A shake that took the
// current, displaced position as its rest would leave the canvas shifted for good.
TEST_F(Controller, OverlappingShakesAlwaysEndAtTheRestPosition) {
  boot();
  const Vec3 rest = host.scene().root().local_position;
  global->shake_effect();
  host.step_seconds(0.2f);
  EXPECT_NE(host.scene().root().local_position, rest) << "the canvas moves";
  global->shake_effect();  // starts while the first is still running
  host.step_seconds(0.2f);
  global->shake_effect();
  host.step_seconds(0.7f);
  EXPECT_EQ(host.scene().root().local_position, rest);
  // Every call vibrates, even when it overlaps a running shake.
  EXPECT_EQ(host.platform().vibrations, 3);
}

TEST_F(Controller, OpenEffectBurstsAtTheNode) {
  boot();
  SceneNode& spot = host.scene().root().add_child("spot");
  spot.local_position = {120, -40, 0};
  global->open_eff_fun(&spot);
  EXPECT_TRUE(n("open_eff").particles()->playing);
  EXPECT_EQ(n("open_eff").world_position(), spot.world_position());
  global->obj_col_eff_fun(&spot);  // no emitter configured: nothing happens
}

TEST_F(Controller, MouseEnabFunOpensTheGateAndHidesTheBlur) {
  boot();
  Global::mouse_enabled = false;
  n("blur_mc").set_active(true);
  invoke(global, &Global::mouse_enab_fun, 0.2f);
  // Halfway through the 0.2 s delay the gate must still be closed.
  host.step_seconds(0.1f);
  EXPECT_FALSE(Global::mouse_enabled);
  host.step_seconds(0.1f);
  EXPECT_TRUE(Global::mouse_enabled);
  EXPECT_FALSE(n("blur_mc").active_self());
}

class Sounds : public CoreFixture {};

TEST_F(Sounds, EffectsSwitchLeavesMusicAlone) {
  boot();
  Global::vfx_sound = false;
  global->Play_Sound("Bg_snd");
  global->Play_Sound("Dooropen_snd");
  EXPECT_TRUE(audio.is_playing("Bg_snd"));
  EXPECT_FALSE(audio.is_playing("Dooropen_snd"));
  Global::vfx_sound = true;
  global->Play_Sound("Dooropen_snd");
  EXPECT_TRUE(audio.is_playing("Dooropen_snd"));
}

// A sound requested during the pause is dropped, not queued: the frame after the pause gives a
// late start its chance, and the start count stays 0. Code that wants the sound afterwards has to
// ask again.
TEST_F(Sounds, NothingStartsUnderTheAudioPauseNorAfterIt) {
  boot();
  audio.set_paused(true);
  global->Play_Sound("Bg_snd");
  global->Play_Sound("Clk_snd");
  audio.set_paused(false);
  host.step();
  EXPECT_FALSE(audio.is_playing("Bg_snd"));
  EXPECT_FALSE(audio.is_playing("Clk_snd"));
  EXPECT_EQ(audio.started_count("Bg_snd"), 0);
}

// The fixture holds both "Clk_snd" and "clk_snd", so a lookup that ignored case could play the
// wrong one. "CLK_SND" matches neither and only warns.
TEST_F(Sounds, NamesMatchExactlyAndUnknownNamesWarn) {
  boot();
  clear_log();
  global->Play_Sound("CLK_SND");
  EXPECT_TRUE(log_contains("Sound:CLK_SNDnot found!", LogLevel::Warning));
  global->Stop_Sound("Nope");
  EXPECT_TRUE(log_contains("Sound:Nopenot found!", LogLevel::Warning));
  global->Play_Sound("clk_snd");
  EXPECT_TRUE(audio.is_playing("clk_snd"));
  EXPECT_FALSE(audio.is_playing("Clk_snd")) << "two different sounds";
}

TEST_F(Sounds, MusicRestartsFromTheBeginningAndStops) {
  boot();
  global->Play_Sound("Bg_snd");
  host.step_seconds(0.5f);
  // Moves the playback position forward by hand, so that the return to 0 below can be told apart
  // from a track that never advanced.
  audio.update(0.5);
  EXPECT_GT(audio.channel("Bg_snd")->position, 0.4);
  global->Play_Sound("Bg_snd");
  EXPECT_EQ(audio.started_count("Bg_snd"), 2);
  EXPECT_DOUBLE_EQ(audio.channel("Bg_snd")->position, 0);
  EXPECT_TRUE(audio.channel("Bg_snd")->loop);
  global->Stop_Sound("Bg_snd");
  EXPECT_FALSE(audio.is_playing("Bg_snd"));
}

TEST_F(Sounds, AMachineWithoutSoundKeepsTheState) {
  // Has to come before build(), so that the scene starts without an audio service from its first
  // frame.
  host.platform().audio_service = nullptr;
  build();
  host.start();
  host.step(2);
  global->Play_Sound("Bg_snd");
  Global::vfx_sound = false;
  global->Play_Sound("Dooropen_snd");
  global->Stop_Sound("Bg_snd");
  EXPECT_FALSE(Global::vfx_sound);
  host.tap("Title/Play_Page/Play");
  EXPECT_TRUE(shown("Bg1"));
}

}  // namespace
}  // namespace lk::test
