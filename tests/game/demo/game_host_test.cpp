#include "game/tools/game_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
  GameHost game(std::string(LATCHKEY_TEST_DIR) + "/../games/demo");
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
