/*
 * Tests the walkthrough language and the runner that plays it. parse_walkthrough turns text into
 * steps and a list of errors, and run_playthrough plays the steps on a game folder and returns
 * whether it passed, the failure text and the number of steps run. The format tests need only the
 * parser. The fixture's tests play short scripts on a mini game written for each run, often with
 * one edit that breaks it in a known way. The last tests play the shipped game's own walkthroughs,
 * with pointer and keys, and at several frame rates.
 */
#include "game/tools/playthrough.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/core/Global.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "mini_game.h"
#include "tests/game/shipped_game.h"

namespace lk::test {
namespace {

class Playthrough : public ::testing::Test {
 protected:
  void SetUp() override { set_log_echo(false); }
  // The framework calls this even when an ASSERT leaves the test early, so the echo is switched on
  // again for the tests that follow.
  void TearDown() override { set_log_echo(true); }

  // Writes a new mini game on every call, so several calls in one test do not share a folder.
  // "w.txt" is no file on disk, just the name that failure messages begin with. An edit whose text
  // is not found fails the test here, but the run still goes on.
  PlaythroughResult play(const std::string& walk, const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    bool ok = false;
    game_ = write_mini_game(edits, ok);
    EXPECT_TRUE(ok);
    return run_playthrough(game_, parse_walkthrough(walk, "w.txt"), "w.txt");
  }
  // Folder of the game written last; a further call of play() replaces it.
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
      "restart now\n"
      "shot ../../outside\n"
      "shot .hidden\n",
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
                                  "w.txt:14: restart: wrong number",
                                  "w.txt:15: shot: a shot name is a file name",
                                  "w.txt:16: shot: a shot name is a file name"};
  // Must stop the test on a mismatch, because the loop below uses the index of each error to read
  // the expected list.
  ASSERT_EQ(p.errors.size(), std::size(expected));
  // rfind with position 0 can match only at the very start, so this pins the beginning of each
  // message and leaves the rest of its wording free.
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
  // The restart shows that item 2 was read from the save, since it is still there before anything
  // is tapped. Play then begins a new game, which empties the saved inventory, hence "none" at the
  // end.
  EXPECT_TRUE(r.ok) << r.failure;
  // One step for each of the 19 lines, so a run that stopped early could not pass unnoticed.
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
    // Searched for anywhere in the text, not just at the start, since the last case gives only the
    // reason and no line prefix.
    EXPECT_NE(r.failure.find(c.failure), std::string::npos) << c.walk << " -> " << r.failure;
  }
}

TEST_F(Playthrough, ATapOnACoveredNodeFails) {
  // A full-screen collider above the play button swallows the press a player would make.
  const PlaythroughResult r =
      play("tap Title/Play_Page/Play\n",
           {{R"({"name": "Resume"})", R"({"name": "Resume"}, {"name": "cover", "collider": {"size": [2000, 2000]}})"}});
  // The added node has a collider but no behaviour, so a collider alone is enough to block the tap
  // on Play beneath it.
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
  // The edit drops the quotes, giving a number where the field holds text. Loading fails before
  // any step, which is why the message says "at start" and has no line number.
  const PlaythroughResult r = play("wait 1\n", {{R"("seen_true": "3")", R"("seen_true": 3)"}});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.failure.find("w.txt: at start: the game cannot be loaded"), std::string::npos) << r.failure;
}

TEST(WalkthroughFormat, QuotesLevelsAndPoints) {
  const ParsedWalkthrough p = parse_walkthrough(
      "tap \"Bg1/old chest\"\n"
      "expect-text \"Title/a b\" \"two  words\"\n"
      "expect-log error flag  number\n"
      "expect-log rewared Player\n"
      "release @-1.5,20\n"
      "tap \"Bg1/open\n"
      "release @1\n"
      "time-scale fast\n"
      "expect-value Bg1 score\n",
      "w.txt");
  ASSERT_EQ(p.steps.size(), 5u);
  EXPECT_EQ(p.steps[0].args, std::vector<std::string>{"Bg1/old chest"});
  EXPECT_EQ(p.steps[1].args, (std::vector<std::string>{"Title/a b", "two  words"}));
  // Only the first word can be a level. "error" is one and is split off, while the text after it
  // keeps both its spaces. "rewared" is not, so the next step keeps its whole text and gets an
  // empty level.
  EXPECT_EQ(p.steps[2].args, (std::vector<std::string>{"error", "flag  number"}));
  EXPECT_EQ(p.steps[3].args, (std::vector<std::string>{"", "rewared Player"}));  // any level
  const char* const expected[] = {"w.txt:6: a quote is not closed", "w.txt:7: release: not a point",
                                  "w.txt:8: time-scale: not a time scale", "w.txt:9: expect-value: wrong number"};
  ASSERT_EQ(p.errors.size(), std::size(expected));
  for (size_t i = 0; i < p.errors.size(); ++i) EXPECT_EQ(p.errors[i].rfind(expected[i], 0), 0u) << p.errors[i];
}

TEST_F(Playthrough, PressMoveAndReleaseUseAnItemOrDropItElsewhere) {
  // Shared opening that collects item 2 and leaves the pointer pressed on it, so each continuation
  // decides where it is let go.
  const std::string start =
      "tap Title/Play_Page/Play\n"
      "tap Bg1/obj2\n"
      "wait 1.2\n"
      "press item:2\n"
      "wait 0.5\n";
  // Let go over empty floor: the item goes back to its box.
  PlaythroughResult r =
      play(start + "move-to @200,100 @100,-100\nrelease\nexpect-items 2\nexpect-flag hit_arr 2 false\n");
  EXPECT_TRUE(r.ok) << r.failure;
  // Moved through a point and let go on the target: the same use as a drag.
  r = play(start + "move-to @200,100\nrelease Bg1/board5\nexpect-flag hit_arr 2 true\n");
  // The flag's index is the number of the item used, 2, and not that of board5.
  EXPECT_TRUE(r.ok) << r.failure;
  r = play("release\n");
  EXPECT_NE(r.failure.find("release: the pointer is not pressed"), std::string::npos) << r.failure;
}

// A field may be named alone or with its class in front, as in HitScript.hit_arr. Values are
// compared as JSON, so "[ 2 ]" equals [2] despite the spaces, while 3 differs from "3". An empty
// second entry means that the step must pass.
TEST_F(Playthrough, ExpectValueReadsAFieldThroughTheRegistry) {
  const std::pair<const char*, const char*> cases[] = {
      {"expect-value Bg1 right_bg_num 2\n", ""},
      {"expect-value Bg1/board5 HitScript.hit_arr [ 2 ]\n", ""},
      {"expect-value Bg1/board5 hit_arr [2, 3]\n", "the value is [2]"},
      {"expect-value Bg1 Bg_Enter.seen_true \"3\"\n", ""},
      {"expect-value Bg1 seen_true 3\n", "the value is \"3\""},  // a number is not the text "3"
      {"expect-value Bg1 right_bg_num 2.5\n", "the value is 2"},
      {"expect-value Bg1 Door_script.right_bg_num 2\n", "no behaviour of the node has the field"},
      {"expect-value Bg1 nothing 1\n", "(behaviours: Bg_Enter)"},
      {"expect-value / Global.mouse_enabled true\n", ""},  // class-wide: the input gate
      {"expect-value / zoom true\n", "the value is false"},
      {"tap Title/Play_Page/Play\nexpect-value / current_bg 1\n", ""},
  };
  for (const auto& [walk, failure] : cases) {
    const PlaythroughResult r = play(walk);
    // Tests the first character: an empty string starts with its terminating zero.
    if (!*failure)
      EXPECT_TRUE(r.ok) << walk << " -> " << r.failure;
    else
      EXPECT_NE(r.failure.find(failure), std::string::npos) << walk << " -> " << r.failure;
  }
}

TEST_F(Playthrough, AnExpectedErrorLineIsAllowedOnlyWhereItIsExpected) {
  const std::vector<std::pair<std::string, std::string>> broken = {{R"("seen_true": "3")", R"("seen_true": "3,400")"}};
  PlaythroughResult r = play("tap Title/Play_Page/Play\nexpect-log error flag number 400\nexpect-shown Bg1\n", broken);
  // The expectation stands directly after the tap that logs the error. That placing is what
  // excuses it, as the third script below shows by putting a wait in between.
  EXPECT_TRUE(r.ok) << r.failure;
  // Another text, another level, or the expectation one step too late: the error fails the tap.
  for (const char* walk : {"tap Title/Play_Page/Play\nexpect-log error flag number 401\n",
                           "tap Title/Play_Page/Play\nexpect-log warning flag number 400\n",
                           "tap Title/Play_Page/Play\nwait 0.1\nexpect-log error flag number 400\n"}) {
    r = play(walk, broken);
    EXPECT_NE(r.failure.find("w.txt:1: tap Title/Play_Page/Play: the game logged an error"), std::string::npos)
        << walk << " -> " << r.failure;
  }
  // An expected line that never comes fails the expectation itself.
  r = play("tap Title/Play_Page/Play\nexpect-log error flag number\n");
  EXPECT_NE(r.failure.find("w.txt:2: expect-log error flag number: no log line"), std::string::npos) << r.failure;
}

TEST_F(Playthrough, QuotedPathsReachNamesWithSpaces) {
  const PlaythroughResult r =
      play("expect-shown \"Title/Play_Page/big button\"\ntap \"Title/Play_Page/big button\"\n",
           {{R"({"name": "Resume"})",
             R"({"name": "Resume"}, {"name": "big button", "position": [0, -200], "collider": {"size": [50, 50]}})"}});
  // The new button is 50 units high and sits at y -200, well clear of Play's collider, so neither
  // covers the other.
  EXPECT_TRUE(r.ok) << r.failure;
}

TEST_F(Playthrough, KeysOnlyPlaysTapsAndDragsWithTabAndEnter) {
  bool ok = false;
  // play() takes no options, so this test writes the game itself to be able to pass keys_only.
  game_ = write_mini_game({}, ok);
  PlaythroughOptions o;
  o.keys_only = true;
  const char* walk =
      "tap Title/Play_Page/Play\n"
      "tap Bg1/obj2\n"
      "wait 1.2\n"
      "drag item:2 Bg1/board5\n"
      "expect-flag hit_arr 2 true\n";
  PlaythroughResult r = run_playthrough(game_, parse_walkthrough(walk, "w.txt"), "w.txt", o);
  EXPECT_TRUE(r.ok) << r.failure;
  // A node covered by another is as unreachable for keys as for the pointer.
  r = play("focus Title/Play_Page/Play\n",
           {{R"({"name": "Resume"})", R"({"name": "Resume"}, {"name": "cover", "collider": {"size": [2000, 2000]}})"}});
  // This run uses play() and so has keys_only off: the focus step drives the keyboard by itself
  // and names the covering node just as a tap does.
  EXPECT_NE(r.failure.find("the keyboard focus cannot reach it (covered by \"Title/Play_Page/cover\")"),
            std::string::npos)
      << r.failure;
}

TEST_F(Playthrough, TimeScaleZeroHoldsDelayedWork) {
  // The collected object's flight into the bar is a tween: at scale 0 the item never arrives.
  PlaythroughResult r = play("tap Title/Play_Page/Play\ntime-scale 0\ntap Bg1/obj2\nwait 2\nexpect-hidden item:2\n");
  // The wait of 2 seconds still ends at scale 0, so waiting does not follow the game's scaled
  // time.
  EXPECT_TRUE(r.ok) << r.failure;
  r = play("tap Title/Play_Page/Play\ntime-scale 0\ntap Bg1/obj2\nwait 2\ntime-scale 1\nwait 2\nexpect-shown item:2\n");
  // The same start with the scale set back to 1: the held flight goes on and the item arrives, so
  // the work was delayed and not dropped.
  EXPECT_TRUE(r.ok) << r.failure;
}

TEST(ShippedWalkthroughs, AllPass) {
  const ScopedLogEcho quiet(false);
  const std::string game = shipped_game_dir();
  struct Walk {
    const char* file;
    PlatformId platform;
    bool keys_only;
  } walks[] = {{"walkthrough.txt", PlatformId::Other, false},
               {"walkthrough-resume.txt", PlatformId::Other, false},
               {"walkthrough-android.txt", PlatformId::Android, false},
               {"walkthrough-keys.txt", PlatformId::Other, false},
               {"walkthrough.txt", PlatformId::Other, true}};
  for (const auto& [file, platform, keys_only] : walks) {
    std::ifstream in(game + "/" + file);
    ASSERT_TRUE(in) << file;
    std::stringstream text;
    text << in.rdbuf();
    PlaythroughOptions o;
    o.platform = platform;
    o.keys_only = keys_only;
    // Counts how often the check below ran. Without it, a walkthrough that never reached the
    // completion shot would pass with no icon looked at.
    int completion_shots = 0;
    // The completion screen of a build other than Android shows the shipped games' icons: the
    // playthrough's file-only HTTP service loads the game's own catalogue and icons.
    o.on_shot = [&](Scene& s, const std::string& name) -> std::string {
      // An empty string means nothing to report; any other text is the reason for a failure.
      // Android is left out because its completion screen differs.
      if (name != "completion" || platform == PlatformId::Android) return "";
      ++completion_shots;
      for (int i = 1; i <= 4; ++i) {
        SceneNode* b = s.find("GameComplete/game" + std::to_string(i));
        const std::string pic = b && b->sprite() ? b->sprite()->picture : std::string();
        // Two things can be missing: the sprite may name no picture, or the name may have no
        // loaded picture behind it.
        if (pic.empty() || !s.resources().picture(pic))
          return "GameComplete/game" + std::to_string(i) + " shows no icon";
      }
      return "";
    };
    const PlaythroughResult r = run_playthrough(game, parse_walkthrough(text.str(), file), file, o);
    EXPECT_TRUE(r.ok) << r.failure;
    // This file is in the list twice, once for the pointer and once for keys only, and both runs
    // must take the shot exactly once.
    if (std::string(file) == "walkthrough.txt") {
      EXPECT_EQ(completion_shots, 1);
    }
  }
}

// The golden check of the frame loop: the shipped walkthrough played at 30, 60 and 144 frames per
// second must leave byte-identical save files, so no rule of the game depends on the frame rate.
TEST(ShippedWalkthroughs, SameSaveAt30And60And144FramesPerSecond) {
  const ScopedLogEcho quiet(false);
  const std::string game = shipped_game_dir();
  std::ifstream in(game + "/walkthrough.txt");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  const ParsedWalkthrough walk = parse_walkthrough(text.str(), "walkthrough.txt");
  ASSERT_TRUE(walk.errors.empty());

  std::vector<std::pair<int, std::string>> saves;
  for (const int fps : {30, 60, 144}) {
    std::string dir = (std::filesystem::temp_directory_path() / "latchkey_fps_XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters, so it needs the string's own
    // buffer. Each frame rate gets an empty folder, and no run can resume the save of the one
    // before.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    PlaythroughOptions o;
    o.data_dir = dir;
    // 30 frames per second gives steps of about 33.3 ms, 60 gives 16.7 ms and 144 gives 6.9 ms.
    o.step_seconds = 1.f / float(fps);
    const PlaythroughResult r = run_playthrough(game, walk, "walkthrough.txt", o);
    ASSERT_TRUE(r.ok) << fps << " fps: " << r.failure;
    std::ifstream save(dir + "/" + Global::game_name + ".txt", std::ios::binary);
    ASSERT_TRUE(save) << fps << " fps: no save file in " << dir;
    std::stringstream bytes;
    bytes << save.rdbuf();
    // Empty files would compare as equal and make the check below meaningless.
    ASSERT_FALSE(bytes.str().empty()) << fps << " fps";
    saves.emplace_back(fps, bytes.str());
    std::filesystem::remove_all(dir);
  }
  // saves[1] is the run at 60 because the loop above goes 30, 60, 144; changing that order changes
  // the reference. The bytes are compared inside EXPECT_TRUE, so a difference prints the short
  // message and not two whole save files.
  for (const auto& [fps, bytes] : saves)
    EXPECT_TRUE(bytes == saves[1].second) << "the save after " << fps << " fps differs from the one after 60 fps";
}

}  // namespace
}  // namespace lk::test
