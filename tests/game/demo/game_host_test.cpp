#include "game/tools/game_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mini_game.h"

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
