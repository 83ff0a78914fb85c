#include "game/tools/game_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/core/save_record.h"
#include "game/tools/playthrough.h"
#include "host/backend/headless/headless.h"
#include "host/io/file_read.h"
#include "host/services/page_bridge.h"
#include "mini_game.h"
#include "tests/game/shipped_game.h"

namespace lk::test {
namespace {

TEST(GameHost, LoadsAGameFolderPlaysItAndRestartsOnTheSameSave) {
  set_log_echo(false);
  bool ok = false;
  const std::string dir = write_mini_game({}, ok);
  ASSERT_TRUE(ok);
  GameHost game(dir);
  ASSERT_EQ(game.start(), "");
  EXPECT_EQ(game.tap("Bg1/door3"), "hidden (Bg1 is not shown)");
  ASSERT_EQ(game.tap("Title/Play_Page/Play"), "");
  game.wait(0.5f);
  ASSERT_TRUE(game.shown("Bg1"));
  ASSERT_EQ(game.tap("Bg1/obj2"), "");
  game.wait(1.5f);
  EXPECT_TRUE(game.shown("item:2"));
  Global::SaveData d;
  std::string why;
  ASSERT_TRUE(game.read_save(d, why)) << why;
  EXPECT_TRUE(d.obj_arr[2]);
  ASSERT_EQ(game.restart(), "");
  EXPECT_TRUE(game.shown("Title/Play_Page/Resume"));

  GameHost broken(dir + "/nowhere");
  EXPECT_NE(broken.start().find("the game cannot be loaded"), std::string::npos);
  set_log_echo(true);
}

// A finished game on disk: every view solved, which also opens the hall's storm shutter (view
// 23, in the conservatory) and brings out the spots that solved views reveal.
std::string finished_game_folder(bool resume, bool final_drop = false) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("latchkey_finished_" + std::to_string(::getpid()) + "_" + std::to_string(resume));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Global::SaveData d;
  for (int k = 1; k <= 23; ++k) d.code_arr[size_t(k)] = d.seen_arr[size_t(k)] = true;
  d.hit_arr[1] = final_drop;  // the front door: the final target
  d.resume = resume;
  std::ofstream(dir / (Global::game_name + ".txt"), std::ios::binary) << encode_save(d);
  return dir.string();
}

// Resume puts back what the saved game's solved views did to other rooms; New game, over any
// save, starts from the scene's own looks.
TEST(GameHost, ANewGameStartsFromTheScenesLooksAndResumeFromTheSave) {
  set_log_echo(false);
  for (bool resume : {true, false}) {
    const std::string dir = finished_game_folder(resume);
    GameHostOptions o;
    o.data_dir = dir;
    GameHost game(shipped_game_dir(), o);
    ASSERT_EQ(game.start(), "");
    if (resume) {
      game.wait(1);
      ASSERT_EQ(game.tap("Game_Popup/close"), "");
      game.wait(0.6f);
      ASSERT_EQ(game.tap("Title/Play_Page/Resume"), "");
      game.wait(1);
      EXPECT_FALSE(game.shown("Bg1/shutter"));
      EXPECT_TRUE(game.shown("Bg1/board1"));
      ASSERT_EQ(game.restart(), "");
    }
    ASSERT_EQ(to_first_room(game), "");
    EXPECT_FALSE(Global::code_arr[23]);
    EXPECT_TRUE(game.shown("Bg1/shutter")) << "resume " << resume;
    EXPECT_FALSE(game.shown("Bg1/board1")) << "resume " << resume;
    for (const char* spot : {"Bg5/spot12", "Bg5/spot16", "Bg6/spot23"})
      EXPECT_FALSE(game.find(spot)->active_self()) << spot << ", resume " << resume;
    std::filesystem::remove_all(dir);
  }
  set_log_echo(true);
}

// A run that ended between the final drop and the completion screen saved a resumable game whose
// final target is complete: resuming it plays the ending again and reaches the end.
TEST(GameHost, AGameSavedDuringItsEndingResumesIntoTheEnding) {
  set_log_echo(false);
  const std::string dir = finished_game_folder(true, true);
  GameHostOptions o;
  o.data_dir = dir;
  GameHost game(shipped_game_dir(), o);
  ASSERT_EQ(game.start(), "");
  game.wait(1);
  ASSERT_EQ(game.tap("Game_Popup/close"), "");
  game.wait(0.6f);
  ASSERT_EQ(game.tap("Title/Play_Page/Resume"), "");
  game.wait(1);
  game.tap("inventory/right_arw");  // input is shut during the ending
  game.wait(0.5f);
  EXPECT_FALSE(game.shown("Bg2"));
  game.wait(6);
  // The promoted-games pop-up has come up over the completion screen by now.
  EXPECT_EQ(Global::popup_covered_screen, "GameComplete");
  ASSERT_EQ(game.tap("Game_Popup/close"), "");
  EXPECT_TRUE(game.shown("GameComplete"));
  Global::SaveData d;
  std::string why;
  ASSERT_TRUE(game.read_save(d, why)) << why;
  EXPECT_FALSE(d.resume);
  std::filesystem::remove_all(dir);
  set_log_echo(true);
}

// The promoted-games pop-up comes up over the completion screen 2 s after it opens: the screen's
// buttons must take no tap through the pop-up's backdrop, and come back when it closes.
TEST(GameHost, TheCompletionScreenTakesNoTapUnderThePopup) {
  set_log_echo(false);
  std::string walk = read_file(shipped_game_dir() + "/walkthrough.txt").bytes;
  walk = walk.substr(0, walk.find("drag item:1 Bg1/board1"));
  walk +=
      "drag item:1 Bg1/board1\nwait 6.5\nexpect-shown GameComplete\nwait 3\nshot up\n"
      "press @-180,-300\nrelease\nshot after\ntap Game_Popup/close\nexpect-shown GameComplete\n";
  std::vector<std::string> opened;
  float popup_y = -1;
  PlaythroughOptions o;
  o.on_shot = [&](Scene& s, const std::string& name) -> std::string {
    if (name == "up") popup_y = s.find("Game_Popup")->local_position.y;
    if (name == "after") opened = static_cast<HeadlessPlatform*>(s.platform())->opened_urls;
    return "";
  };
  const PlaythroughResult r = run_playthrough(shipped_game_dir(), parse_walkthrough(walk, "w"), "w", o);
  ASSERT_TRUE(r.ok) << r.failure;
  EXPECT_EQ(popup_y, 0) << "the pop-up covers the screen";
  EXPECT_TRUE(opened.empty()) << "a tap on the pop-up's backdrop opened " << opened[0];
  set_log_echo(true);
}

// On the web, every start of play from the title, new game or resume, asks the portal for an ad.
TEST(GameHost, OnTheWebResumeAsksThePortalForAnAdAsNewGameDoes) {
  struct PageCalls : PageBridge {
    std::vector<std::string> calls;
    void call(const char* fn) override {
      if (std::string(fn) != "SyncFiles") calls.emplace_back(fn);
    }
  } page;
  set_log_echo(false);
  GameHostOptions o;
  o.platform = PlatformId::WebPage;
  o.on_start = [&](HeadlessHost& h) { h.platform().page_bridge = &page; };
  GameHost game(shipped_game_dir(), o);
  ASSERT_EQ(game.start(), "");
  ASSERT_EQ(to_first_room(game), "");
  game.wait(30);
  EXPECT_FALSE(page.calls.empty()) << "new game";
  ASSERT_EQ(game.restart(), "");
  game.wait(1);
  ASSERT_EQ(game.tap("Game_Popup/close"), "");
  game.wait(0.6f);
  page.calls.clear();
  ASSERT_EQ(game.tap("Title/Play_Page/Resume"), "");
  game.wait(30);
  ASSERT_TRUE(game.shown("Bg1"));
  EXPECT_FALSE(page.calls.empty()) << "resume";
  set_log_echo(true);
}

TEST(GameHost, RestartReadsTheGameFilesAgainWhenOneChanged) {
  set_log_echo(false);
  bool ok = false;
  const std::string dir = write_mini_game({}, ok);
  ASSERT_TRUE(ok);
  GameHost game(dir);
  ASSERT_EQ(game.start(), "");
  ASSERT_EQ(game.restart(), "");
  EXPECT_EQ(game.find("extra"), nullptr);
  EXPECT_NE(game.find("AndroidComplete"), nullptr);
  // The same folder with one more node: the next restart builds it.
  const std::string again = write_mini_game({{R"({"name": "AndroidComplete", "active": false})",
                                              R"({"name": "AndroidComplete", "active": false}, {"name": "extra"})"}},
                                            ok);
  ASSERT_TRUE(ok);
  std::filesystem::copy_file(again + "/scene.json", dir + "/scene.json",
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(game.restart(), "");
  EXPECT_NE(game.find("extra"), nullptr);
  ASSERT_EQ(game.restart(), "");
  EXPECT_NE(game.find("extra"), nullptr);
  // A broken file is reported at the restart, as at the start: a sound, then the scene.
  std::ofstream(dir + "/s.wav") << "not a sound";
  EXPECT_NE(game.restart().find("sound \"s\" cannot be loaded"), std::string::npos);
  std::ofstream(dir + "/scene.json") << "{";
  EXPECT_NE(game.restart().find("the game cannot be loaded"), std::string::npos);
  set_log_echo(true);
}

// A mouse click while the keyboard holds a press on an inventory arrow: the arrow's press ends
// (cancelled), so the buttons that share its press guard, the view's close among them, still
// answer afterwards.
TEST(GameHost, AClickDuringAKeyPressLeavesTheButtonsWorking) {
  set_log_echo(false);
  GameHost game(shipped_game_dir());
  ASSERT_EQ(game.start(), "");
  ASSERT_EQ(to_first_room(game), "");
  SceneNode* arrow = game.find("inventory/i_btn/ipanel_down");
  ASSERT_TRUE(arrow);
  Input& in = game.scene().input();
  for (int i = 0; i < 80 && game.keys().focused() != arrow; ++i) {
    in.key_down(Key::Tab);
    in.key_up(Key::Tab);
    game.host().step(1);
  }
  ASSERT_EQ(game.keys().focused(), arrow);
  in.key_down(Key::Enter);
  game.host().step(2);
  ASSERT_EQ(game.scene().pressed_node(), arrow);
  game.host().tap_at({-400, 100});  // on the room
  game.wait(0.2f);
  in.key_up(Key::Enter);
  game.wait(1);
  ASSERT_EQ(game.tap("Bg1/spot8"), "");
  game.wait(1);
  ASSERT_TRUE(game.shown("zoom_container/zoom8"));
  ASSERT_EQ(game.tap("zoom_container/zoom_close"), "");
  game.wait(1);
  EXPECT_FALSE(game.shown("zoom_container/zoom8")) << "the view's close button does not answer";
  set_log_echo(true);
}

// A drag lands only where the item, let go, meets an enabled collider of the target or of a node
// under it; elsewhere it fails as the same line does with keys, and the item stays in the bar.
TEST(GameHost, ADragNeedsAColliderWhereTheItemIsLetGo) {
  set_log_echo(false);
  const std::string own = R"({"name": "board5", "position": [0, -2], "collider": {"size": [1, 1]},)";
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;
    const char* to;
    const char* failure;  // "" when the item is let go over a collider
  } cases[] = {
      {"onto the target", {}, "Bg1/board5", ""},
      {"onto its room, with no collider there", {}, "Bg1", "meets no enabled collider"},
      {"onto itself: pressed and let go where it is", {}, "item:2", ""},
      {"onto a target whose collider is off",
       {{own, R"({"name": "board5", "position": [0, -2], "collider": {"size": [1, 1], "enabled": false},)"}},
       "Bg1/board5",
       "meets no enabled collider"},
      {"onto a target without a collider, over its child's",
       {{own, R"({"name": "board5", "position": [0, -2],)"},
        {R"("char_scale": 1}}, "children": [{"name": "panel"})",
         R"("char_scale": 1}}, "children": [{"name": "panel", "collider": {"size": [1, 1]}})"}},
       "Bg1/board5",
       ""},
  };
  for (const auto& c : cases) {
    bool ok = false;
    const std::string dir = write_mini_game(c.edits, ok);
    ASSERT_TRUE(ok) << c.what;
    GameHost game(dir);
    ASSERT_EQ(game.start(), "");
    ASSERT_EQ(game.tap("Title/Play_Page/Play"), "");
    game.wait(0.5f);
    ASSERT_EQ(game.tap("Bg1/obj2"), "");
    game.wait(1.5f);
    const std::string r = game.drag("item:2", c.to);
    game.wait(1);
    if (*c.failure) {
      EXPECT_EQ(r.rfind("to: ", 0), 0u) << c.what << ": " << r;
      EXPECT_NE(r.find(c.failure), std::string::npos) << c.what << ": " << r;
      EXPECT_TRUE(game.shown("item:2")) << c.what;
    } else {
      EXPECT_EQ(r, "") << c.what;
    }
    std::filesystem::remove_all(dir);
  }
  set_log_echo(true);
}

TEST(GameHost, MakesAMissingDataFolderAndRefusesOneThatCannotBe) {
  set_log_echo(false);
  bool ok = false;
  const std::string dir = write_mini_game({}, ok);
  ASSERT_TRUE(ok);
  GameHostOptions o;
  o.data_dir = dir + "/data/saves";
  GameHost game(dir, o);
  ASSERT_EQ(game.start(), "");
  ASSERT_EQ(game.tap("Title/Play_Page/Play"), "");
  game.wait(0.5f);
  Global::SaveData d;
  std::string why;
  EXPECT_TRUE(game.read_save(d, why)) << why;

  o.data_dir = dir + "/scene.json/saves";  // under a file
  GameHost blocked(dir, o);
  EXPECT_NE(blocked.start().find("the data folder cannot be used: cannot create"), std::string::npos);
  set_log_echo(true);
}

}  // namespace
}  // namespace lk::test
