#include "game/tools/playthrough.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/log.h"
#include "host/scene/scene.h"
#include "mini_game.h"

namespace lk::test {
namespace {

class Playthrough : public ::testing::Test {
 protected:
  void SetUp() override { set_log_echo(false); }
  void TearDown() override { set_log_echo(true); }

  PlaythroughResult play(const std::string& walk, const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    bool ok = false;
    game_ = write_mini_game(edits, ok);
    EXPECT_TRUE(ok);
    return run_playthrough(game_, parse_walkthrough(walk, "w.txt"), "w.txt");
  }
  std::string game_;
};

TEST(WalkthroughFormat, EveryBadLineIsReportedWithItsNumber) {
  const ParsedWalkthrough p = parse_walkthrough(
      "# comment\n"
      "tap Title/Play_Page/Play   # trailing comment\n"
      "tapp x\n"
      "wait soon\n"
      "wait -1\n"
      "drag only_one\n"
      "key f1\n"
      "expect-flag hit_arr 105 true\n"
      "expect-flag bogus_arr 3 true\n"
      "expect-flag obj_arr 3 maybe\n"
      "expect-items 0\n"
      "answer Quit yes\n"
      "expect-text title Two  words\n"
      "restart now\n",
      "w.txt");
  ASSERT_EQ(p.steps.size(), 2u);
  EXPECT_EQ(p.steps[0].line, 2);
  EXPECT_EQ(p.steps[1].verb, "expect-text");
  ASSERT_EQ(p.steps[1].args.size(), 2u);
  EXPECT_EQ(p.steps[1].args[1], "Two  words");  // texts keep their inner spacing
  const char* const expected[] = {"w.txt:3: unknown step \"tapp\"",
                                  "w.txt:4: wait: not a number",
                                  "w.txt:5: wait: not a number",
                                  "w.txt:6: drag: wrong number",
                                  "w.txt:7: key: unknown key",
                                  "w.txt:8: expect-flag: flag index",
                                  "w.txt:9: expect-flag: unknown flag array",
                                  "w.txt:10: expect-flag: expected true or false",
                                  "w.txt:11: expect-items: item numbers",
                                  "w.txt:12: answer: button must be",
                                  "w.txt:14: restart: wrong number"};
  ASSERT_EQ(p.errors.size(), std::size(expected));
  for (size_t i = 0; i < p.errors.size(); ++i) EXPECT_EQ(p.errors[i].rfind(expected[i], 0), 0u) << p.errors[i];
}

TEST_F(Playthrough, PlaysTheMiniGameAndChecksTheSaveFile) {
  const PlaythroughResult r = play(
      "expect-shown Title\n"
      "tap Title/Play_Page/Play\n"
      "expect-shown Bg1\n"
      "expect-flag resume true\n"
      "expect-flag seen_arr 3 true\n"
      "tap Bg1/door3\n"
      "expect-flag door_arr 3 true\n"
      "tap Bg1/obj2\n"
      "wait 1.2\n"
      "expect-items 2\n"
      "expect-flag obj_arr 2 true\n"
      "expect-played objtake_snd\n"
      "tap inventory/right_arw\n"
      "expect-shown Bg2\n"
      "expect-hidden Bg1\n"
      "restart\n"
      "expect-items 2\n"
      "tap Title/Play_Page/Play\n"
      "expect-items none\n");
  EXPECT_TRUE(r.ok) << r.failure;
  EXPECT_EQ(r.steps_run, 19);
}

TEST_F(Playthrough, FailuresNameTheLineAndTheReason) {
  struct Case {
    const char* walk;
    const char* failure;
  } cases[] = {
      {"tap Bg1/door3\n", "w.txt:1: tap Bg1/door3: hidden (Bg1 is not shown)"},
      {"tap Title/Nope\n", "w.txt:1: tap Title/Nope: no such node"},
      {"tap Title/Play_Page\n", "w.txt:1: tap Title/Play_Page: has no enabled collider"},
      {"tap Title/Play_Page/Play\nexpect-flag door_arr 3 true\n",
       "w.txt:2: expect-flag door_arr 3 true: the save file has false"},
      {"tap Title/Play_Page/Play\nexpect-items 2\n", "w.txt:2: expect-items 2: the saved inventory holds none"},
      {"tap Title/Play_Page/Play\ndrag item:2 Bg1/board5\n",
       "w.txt:2: drag item:2 Bg1/board5: from: the item is not in the inventory"},
      {"expect-hidden Title\n", "w.txt:1: expect-hidden Title: shown"},
      {"wait-until-shown Bg2 1\n", "w.txt:1: wait-until-shown Bg2 1: not shown within 1 s"},
      {"expect-played Gameover_snd\n", "not played"},
  };
  for (const Case& c : cases) {
    const PlaythroughResult r = play(c.walk);
    EXPECT_FALSE(r.ok) << c.walk;
    EXPECT_NE(r.failure.find(c.failure), std::string::npos) << c.walk << " -> " << r.failure;
  }
}

TEST_F(Playthrough, ATapOnACoveredNodeFails) {
  // A full-screen collider above the play button swallows the press a player would make.
  const PlaythroughResult r =
      play("tap Title/Play_Page/Play\n",
           {{R"({"name": "Resume"})", R"({"name": "Resume"}, {"name": "cover", "collider": {"size": [2000, 2000]}})"}});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.failure.find("covered by \"Title/Play_Page/cover\""), std::string::npos) << r.failure;
}

TEST_F(Playthrough, AnErrorLoggedByTheGameFailsTheStep) {
  // A clue number outside the flag arrays is logged by the room at run time.
  const PlaythroughResult r =
      play("tap Title/Play_Page/Play\nexpect-shown Bg1\n", {{R"("seen_true": "3")", R"("seen_true": "3,400")"}});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.failure.find("w.txt:1: tap Title/Play_Page/Play: the game logged an error"), std::string::npos)
      << r.failure;
}

TEST_F(Playthrough, AGameThatDoesNotLoadFailsAtStart) {
  const PlaythroughResult r = play("wait 1\n", {{R"("seen_true": "3")", R"("seen_true": 3)"}});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.failure.find("w.txt: at start: the game cannot be loaded"), std::string::npos) << r.failure;
}

TEST(ShippedWalkthroughs, AllPass) {
  set_log_echo(false);
  const std::string game = std::string(LATCHKEY_TEST_DIR) + "/../games/demo";
  const std::pair<const char*, PlatformId> walks[] = {{"walkthrough.txt", PlatformId::Other},
                                                      {"walkthrough-resume.txt", PlatformId::Other},
                                                      {"walkthrough-android.txt", PlatformId::Android}};
  for (const auto& [file, platform] : walks) {
    std::ifstream in(game + "/" + file);
    ASSERT_TRUE(in) << file;
    std::stringstream text;
    text << in.rdbuf();
    PlaythroughOptions o;
    o.platform = platform;
    int completion_shots = 0;
    // The completion screen of a build other than Android shows the shipped games' icons: the
    // playthrough's file-only HTTP service loads the game's own catalogue and icons.
    o.on_shot = [&](Scene& s, const std::string& name) -> std::string {
      if (name != "completion" || platform == PlatformId::Android) return "";
      ++completion_shots;
      for (int i = 1; i <= 4; ++i) {
        SceneNode* b = s.find("GameComplete/game" + std::to_string(i));
        const std::string pic = b && b->sprite() ? b->sprite()->picture : std::string();
        if (pic.empty() || !s.resources().picture(pic))
          return "GameComplete/game" + std::to_string(i) + " shows no icon";
      }
      return "";
    };
    const PlaythroughResult r = run_playthrough(game, parse_walkthrough(text.str(), file), file, o);
    EXPECT_TRUE(r.ok) << r.failure;
    if (std::string(file) == "walkthrough.txt") {
      EXPECT_EQ(completion_shots, 1);
    }
  }
  set_log_echo(true);
}

}  // namespace
}  // namespace lk::test
