/*
 * Lets the explorer play by itself and checks what it records, repeats and reports. Most cases
 * write a small game to disk, with text replacements to plant a fault, and run `explore_game` on
 * that folder. Each input the explorer makes reaches `on_action` as a line of text, which serves
 * both to compare runs and to replay one as a walkthrough.
 */
#include "game/tools/explore.h"

#include <gtest/gtest.h>

#include "game/tools/playthrough.h"
#include "host/log.h"
#include "mini_game.h"
#include "tests/game/shipped_game.h"

namespace lk::test {
namespace {

class Explore : public ::testing::Test {
 protected:
  void SetUp() override { set_log_echo(false); }
  void TearDown() override { set_log_echo(true); }
  ExploreResult explore(const std::vector<std::pair<std::string, std::string>>& edits, ExploreOptions o = {},
                        std::vector<std::string>* actions = nullptr) {
    bool ok = false;
    const std::string dir = write_mini_game(edits, ok);
    EXPECT_TRUE(ok);
    // `o` is a copy, so setting the hook here leaves the caller's options unchanged and they can
    // be reused for the next run.
    if (actions) o.on_action = [actions](const std::string& a) { actions->push_back(a); };
    return explore_game(dir, o);
  }
};

TEST_F(Explore, PlaysTheMiniGameAndRepeatsItselfForTheSameSeed) {
  ExploreOptions o;
  o.seconds = 60;
  o.restart_every = 15;
  std::vector<std::string> a, b;
  const ExploreResult r = explore({}, o, &a);
  EXPECT_TRUE(r.ok) << r.problem;
  EXPECT_GE(r.seconds, 60.f);
  // Restarts every 15 s fall at about 15, 30 and 45 s in a 60 s run. One at the very end is not
  // counted on, hence at least 3.
  EXPECT_GE(std::count(a.begin(), a.end(), "restart"), 3);
  EXPECT_NE(std::find(a.begin(), a.end(), "tap Title/Play_Page/Play"), a.end());
  explore({}, o, &b);
  EXPECT_EQ(a, b);
  o.seed = 2;
  std::vector<std::string> c;
  explore({}, o, &c);
  EXPECT_NE(a, c);
}

// What explore records replays with playthrough: the same seed and wait after each input, its
// waits, and taps on nodes no path leads back to (the pop-up's "." dots) by their points.
TEST_F(Explore, ARecordedRunReplaysAsAWalkthrough) {
  const std::string demo = shipped_game_dir();
  ExploreOptions o;
  o.seconds = 40;
  std::vector<std::string> actions;
  o.on_action = [&](const std::string& a) { actions.push_back(a); };
  const ExploreResult r = explore_game(demo, o);
  ASSERT_TRUE(r.ok) << r.problem;
  ASSERT_GE(actions.size(), 2u);
  // The seed has to be the first line, so that the replay sets it before any input and draws the
  // same random numbers.
  EXPECT_EQ(actions[0], "seed 1");
  std::string text;
  for (const std::string& a : actions) text += a + "\n";
  const PlaythroughResult replay = run_playthrough(demo, parse_walkthrough(text, "rec.txt"), "rec.txt");
  EXPECT_TRUE(replay.ok) << replay.failure;
}

TEST_F(Explore, ReportsAnErrorLineWithTheActionsBeforeIt) {
  // A clue number outside the flag arrays is logged when the first room starts.
  const ExploreResult r = explore({{R"("seen_true": "3")", R"("seen_true": "3,400")"}});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.problem.find("the game logged an error"), std::string::npos) << r.problem;
  ASSERT_FALSE(r.last_actions.empty());
  // The bad clue number is read only when the room starts, so the tap that opens the room must be
  // the last action listed.
  EXPECT_EQ(r.last_actions.back(), "tap Title/Play_Page/Play");
  ExploreOptions o;
  o.seconds = 10;
  // Part of the message is enough to allow an error: this text matches the line about flag 400,
  // and the same faulty game then passes.
  o.allowed_errors = {"flag number 400"};
  EXPECT_TRUE(explore({{R"("seen_true": "3")", R"("seen_true": "3,400")"}}, o).ok);
}

TEST_F(Explore, ReportsAScreenWithNothingToTap) {
  ExploreOptions o;
  o.stuck_seconds = 5;
  // The edit takes the collider off the Play button. The limit of 5 s set above reappears in the
  // reported problem.
  const ExploreResult r = explore({{R"({"name": "Play", "collider": {"size": [100, 50]},)", R"({"name": "Play",)"}}, o);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.problem.find("stuck: nothing on the screen can be tapped for 5 s"), std::string::npos) << r.problem;
}

}  // namespace
}  // namespace lk::test
