/*
 * Drives the title screen from start-up to the first room and checks what is shown, saved and
 * drawn along the way. Most cases boot the fixture's small scene, tap buttons by their node path
 * and then read both the scene nodes and the static `Global` state. The saved game links one run
 * to the next: a stored `resume` flag decides whether the title offers to continue. The
 * window-shape case uses the shipped game instead, and the Android cases start the same fixture
 * with another platform.
 */
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "host/scene/reachable.h"
#include "host/services/software_cursor.h"
#include "tests/game/shipped_game.h"

namespace lk::test {
namespace {

class TitleScreen : public CoreFixture {
 protected:
  // A first run that leaves a game in progress behind (object 7 picked up).
  void leave_game_in_progress() {
    boot();
    Global::obj_arr[7] = true;
    Global::inv_arr.push_back(7);
    Global::resume = true;
    // Saving has to come before `reboot()`, because the file is what carries the picked-up object
    // into the next run. `resume` must already be true at this point, or the next title would
    // offer nothing to continue.
    global->SaveGame();
    reboot();
  }
};

TEST_F(TitleScreen, StartUpShowsTheTitleOverHiddenPlayLayers) {
  boot();
  EXPECT_EQ(Global::ibox_pos, (Vec3{3, -2, 0}));
  EXPECT_FALSE(shown("Box"));
  EXPECT_FALSE(shown("inventory"));
  EXPECT_FALSE(shown("black"));
  EXPECT_TRUE(shown("Title"));
  EXPECT_TRUE(shown("Title/Test_Btn")) << "testing is on by default";
  EXPECT_EQ(n("inst_txt").text()->text, "Find the way out.");
  EXPECT_EQ(n("Title/version").text()->text, "Current version 0.0.56");
  EXPECT_EQ(EMP_Script::calls, std::vector<std::string>{"load_ads"});
  EXPECT_EQ(swipe::pos_set_calls, 1);
  EXPECT_TRUE(shown("Game_Popup"));
  // The pop-up is active from the start but waits at y 800, so being shown does not mean it covers
  // the title.
  EXPECT_FLOAT_EQ(n("Game_Popup").local_position.y, 800);
  EXPECT_EQ(host.scene().cursor().picture, "cursor_normal");
  EXPECT_EQ(host.scene().cursor().hot_spot, (Vec2{2, 3}));
  EXPECT_FALSE(shown("Title/ProgressBar")) << "loading bar only on Android";
  // The inventory is hidden at this point, so `active_self()` is asked for the logo's own switch,
  // apart from its parent's state.
  EXPECT_TRUE(n("inventory/Web_logo").active_self());
  EXPECT_FLOAT_EQ(host.scene().viewport().match, 0);
}

TEST_F(TitleScreen, NoGameInProgressHidesResumeAndShowsInstructionsAtOnce) {
  boot();
  EXPECT_FALSE(shown("Title/Play_Page/Resume"));
  host.tap("Title/Play_Page/Help");
  EXPECT_TRUE(shown("Title/inst"));
  EXPECT_FALSE(shown("Title/Play_Page"));
  // The page around the alert is hidden by now, so `shown()` would be false in either case.
  // `active_self()` tells whether the alert itself was switched on.
  EXPECT_FALSE(n("Title/Play_Page/Alert").active_self());
}

TEST_F(TitleScreen, GameInProgressOffersResumeAndWarnsBeforeInstructions) {
  leave_game_in_progress();
  EXPECT_TRUE(shown("Title/Play_Page/Resume"));
  host.tap("Title/Play_Page/Help");
  EXPECT_TRUE(shown("Title/Play_Page/Alert")) << "first the notice";
  EXPECT_FALSE(shown("Title/inst"));
  host.tap("Title/Play_Page/AlertOk");
  EXPECT_FALSE(shown("Title/Play_Page/Alert"));
  // The notice holds back only the first tap on Help. After it is confirmed, the same button opens
  // the instructions.
  host.tap("Title/Play_Page/Help");
  EXPECT_TRUE(shown("Title/inst"));
  EXPECT_FALSE(shown("Title/Play_Page"));
}

TEST_F(TitleScreen, NewGameClearsTheProgressResumeKeepsIt) {
  for (bool new_game : {true, false}) {
    SCOPED_TRACE(new_game ? "play_fun" : "resume_fun");
    // Each pass needs its own saved game, since starting a new game in the first pass deletes the
    // file.
    leave_game_in_progress();
    const std::string path = save_path();
    host.tap(new_game ? "Title/Play_Page/Play" : "Title/Play_Page/Continue");
    EXPECT_FALSE(shown("Title"));
    for (const char* p : {"Menu", "Bg1", "black", "inventory", "inventory/Boxes"}) EXPECT_TRUE(shown(p)) << p;
    EXPECT_TRUE(audio.is_playing("Bg_snd"));
    EXPECT_TRUE(Global::play_started);
    EXPECT_EQ(Global::obj_arr[7], !new_game);
    // The saved list held the four default entries plus object 7, which makes five. A new game
    // goes back to the four defaults.
    EXPECT_EQ(Global::inv_arr.size(), new_game ? 4u : 5u);
    EXPECT_EQ(Global::resume, !new_game);
    EXPECT_EQ(Global::save_file_exists(path), !new_game) << "a new game deletes the file";
    EXPECT_EQ(Global::current_bg, 1);
  }
}

TEST_F(TitleScreen, EveryRunDrawsANewScoreInRange) {
  std::set<int> scores;
  for (int run = 0; run < 6; ++run) {
    reboot();
    EXPECT_GE(Global::Score, 5000);
    EXPECT_LE(Global::Score, 14999);
    scores.insert(Global::Score);
  }
  // Two runs may draw the same score, so the scores need not all differ. At least two distinct
  // values among the six runs show that the number is not fixed.
  EXPECT_GT(scores.size(), 1u);
}

// The shipped game in windows of several shapes: a window wider than the reference matches its
// height, any other its width, so the controls along every edge stay on screen (the pop-up's
// close button over the title, then the menu button, the bar's arrows and the room arrow).
TEST(CanvasFit, TheControlsAtTheScreenEdgesStayInsideEveryWindowShape) {
  set_log_echo(false);
  struct Shape {
    int w, h;
    float match;
  };
  // The width-to-height ratios are about 2.37, 1.33 and 0.56. Only the first is wider than the
  // reference, so only it expects match 1.
  for (const Shape shape : {Shape{2560, 1080, 1}, Shape{800, 600, 0}, Shape{720, 1280, 0}}) {
    SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h));
    GameHost game(shipped_game_dir());
    ASSERT_EQ(game.start(), "");
    Viewport& v = game.scene().viewport();
    v.width = shape.w;
    v.height = shape.h;
    // Canvas coordinates have their origin in the middle, so the limits are plus and minus half
    // the canvas size. The whole collider box must fit, not just its centre. An empty result means
    // it does, and otherwise the text names the path and the reason.
    const auto inside = [&](const char* path) {
      const SceneNode* n = game.find(path);
      if (!n || !n->collider()) return std::string(path) + ": no collider";
      const Vec2 half = v.canvas_size() * 0.5f;
      const WorldBox b = collider_world_box(*n);
      if (b.min.x >= -half.x && b.max.x <= half.x && b.min.y >= -half.y && b.max.y <= half.y) return std::string();
      return std::string(path) + " reaches past the screen";
    };
    // The window size was changed after the start, so the game needs some frames to work out the
    // new match before it is read.
    game.wait(1);
    EXPECT_FLOAT_EQ(v.match, shape.match);
    EXPECT_EQ(inside("Game_Popup/close"), "");
    ASSERT_EQ(to_first_room(game), "");
    for (const char* path :
         {"Menu/setting_btn", "inventory/i_btn/ipanel_up", "inventory/i_btn/ipanel_down", "inventory/right_arw"})
      EXPECT_EQ(inside(path), "");
  }
  set_log_echo(true);
}

class AndroidTitle : public CoreFixture {
 protected:
  // The platform is handed over at construction, so it is settled before `boot()` runs the
  // start-up code that depends on it.
  AndroidTitle() : CoreFixture(PlatformId::Android) {}
};

TEST_F(AndroidTitle, LoadingBarShownStoreButtonsHiddenHeightMatched) {
  boot();
  EXPECT_TRUE(shown("Title/ProgressBar"));
  EXPECT_FALSE(n("inventory/Web_logo").active_self());
  EXPECT_FALSE(n("inventory/Android_link").active_self());
  EXPECT_FLOAT_EQ(host.scene().viewport().match, 1);
}

// The scene's cursorMode decides who draws the cursor: 0 hands the picture to the platform,
// 1 makes the engine draw it at the pointer with its hot spot there, above everything, without
// catching taps.
TEST_F(TitleScreen, CursorModeOneDrawsTheCursorInTheEngine) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    if (mode == 1) {
      // The second pass needs a fresh host, and the static class state has to be reset separately
      // because it outlives the scene.
      host.restart();
      Registry::instance().reset_class_state();
    }
    // Building and starting are separate steps here so that the picture and `cursorMode` are in
    // place before the first frame.
    build();
    host.scene().resources().add_picture({"cursor_normal", "", 32, 32, 100, {0.5f, 0.5f}, 0});
    global->Custom_Script->cursorMode = mode;
    host.start();
    host.step(2);
    EXPECT_EQ(host.scene().cursor().software, mode == 1);
    host.pointer_move({100, -50});
    host.step();
    SceneNode* c = host.find("software_cursor");
    if (mode == 0) {
      EXPECT_TRUE(c == nullptr || !c->active_self()) << "mode 0: the platform's cursor";
      continue;
    }
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->active_self());
    EXPECT_EQ(c->sprite()->picture, "cursor_normal");
    EXPECT_EQ(c->sprite()->sorting_order, kSoftwareCursorOrder);
    EXPECT_EQ(c->collider(), nullptr) << "taps go through the cursor";
    EXPECT_FLOAT_EQ(c->local_position.x, 100);
    EXPECT_FLOAT_EQ(c->local_position.y, -50);
    // The pivot is a fraction of the 32-pixel picture: x is 2/32 = 0.0625. The pivot's y counts
    // from the bottom, so 3 pixels from the top becomes 1 - 3/32 = 0.90625.
    EXPECT_FLOAT_EQ(c->sprite()->pivot.x, 2.0f / 32);
    EXPECT_FLOAT_EQ(c->sprite()->pivot.y, 1 - 3.0f / 32) << "the hot spot (2, 3) counts from the top-left";
  }
}

}  // namespace
}  // namespace lk::test
