// The scene check's solver for the swap and jump boards: solvable boards with their move count,
// boards that only the skip finishes (a warning with Skip on, an error with it off), boards that
// start solved, and the all-in-one board's impossible counts and bad texts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/puzzles/swap/Count_Equal_Swap.h"
#include "game/puzzles/swap/Swap_All_in_One.h"
#include "game/puzzles/swap/Swap_Move.h"
#include "game/puzzles/swap/Swap_Puzzle2.h"
#include "game/puzzles/swap/backup_Swap_Puzzle1.h"
#include "game/puzzles/swap/backup_swap_empty1.h"
#include "game/register.h"
#include "game/rooms/Property.h"
#include "game/tools/scene_check.h"
#include "game/tools/scene_check_detail.h"
#include "host/log.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"

namespace lk::test {
namespace {

class CheckSwap : public ::testing::Test {
 protected:
  void SetUp() override {
    register_game_classes();
    Registry::instance().reset_class_state();
    set_log_echo(false);
  }
  void TearDown() override { set_log_echo(true); }

  // A board node "zoomK" with pieces b1 ... b`pieces` (each with a sprite).
  SceneNode& board(const std::string& name, int pieces) {
    SceneNode& v = scene->root().add_child(name);
    for (int k = 1; k <= pieces; ++k) v.add_child("b" + std::to_string(k)).add_sprite();
    return v;
  }
  // The findings at nodes whose path contains `path`, one per line.
  std::string at(const CheckReport& r, const std::string& path) {
    std::string out;
    for (const CheckIssue& i : r.issues)
      if (i.node_path.find(path) != std::string::npos)
        out += std::string(i.error ? "error: " : i.note ? "note: " : "warning: ") + i.message + "\n";
    return out;
  }
  CheckReport run() { return check_scene(*scene, nlohmann::json::object()); }

  std::unique_ptr<Scene> scene = std::make_unique<Scene>();
};

TEST_F(CheckSwap, ReportsMovesSkipOnlyBoardsAndDeadEnds) {
  Swap_Puzzle2& peg = board("peg", 49).add<Swap_Puzzle2>();
  for (int c = 1; c <= 49; ++c)
    if (c != 17 && c != 25 && c != 41) peg.hiden_path.push_back(c);
  board("magic", 9).add<Count_Equal_Swap>();
  board("pair", 2).add<backup_Swap_Puzzle1>();
  board("stuck", 4).add<backup_swap_empty1>().Skip = false;
  Swap_Move& ring = board("ring", 12).add<Swap_Move>();
  ring.total_objects = 12;
  ring.how_many_empty = 4;
  ring.total_buttons = 2;
  ring.ans_arr = {4, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};
  for (const char* b : {"btn1", "btn2"}) scene->find("ring")->add_child(b);
  const CheckReport r = run();
  EXPECT_EQ(at(r, "peg"), "note: Swap_Puzzle2: solvable in 2 moves\n");
  EXPECT_EQ(at(r, "magic"), "note: Count_Equal_Swap: solvable in 8 moves\n");
  EXPECT_NE(at(r, "pair").find("warning: backup_Swap_Puzzle1: only the skip button"), std::string::npos)
      << at(r, "pair");
  EXPECT_NE(at(r, "stuck").find("error: backup_swap_empty1: no position reachable"), std::string::npos)
      << at(r, "stuck");
  EXPECT_EQ(at(r, "ring"), "note: Swap_Move: solvable in 3 moves\n") << "ring 1 three times";
}

TEST_F(CheckSwap, AllInOneTextsAndCounts) {
  struct Case {
    std::function<void(Swap_All_in_One&)> set;
    int nodes;
    const char* finding;
  };
  const Case cases[] = {
      {[](Swap_All_in_One& b) {
         b.path_arr = {"2", "1,3", "2"}, b.answer = "2,1,3,";
       },
       3, "note: Swap_All_in_One: solvable in 1 move"},
      {[](Swap_All_in_One& b) {
         b.path_arr = {"2", "1,3", "2"}, b.answer = "3,1,2,,";
       },
       3, "answer: \"\" is not a number"},
      {[](Swap_All_in_One& b) {
         b.path_arr = {"2", "1,7", "2"}, b.answer = "1,2,3";
       },
       3, "path_arr[1]: place 7 is not one of the board's places"},
      {[](Swap_All_in_One& b) {
         b.path_arr = {"2", "1", ""}, b.answer = "1,2,3";
       },
       3, "path_arr[2]: is empty"},
      {[](Swap_All_in_One& b) {
         b.path_arr = {"2", "1", "2"}, b.answer = "1,2,3", b.how_many_empty = 3;
       },
       3, "how_many_empty 3 leaves no piece"},
      {[](Swap_All_in_One& b) {
         b.path_arr = {"2", "1", "2"}, b.answer = "1";
       },
       3, "answer has 1 entries for 3 nodes"},
      {[](Swap_All_in_One& b) {
         b.path_arr = {"2", "1", "2"};
       },
       3, "warning: Swap_All_in_One: only the skip button"},
      {[](Swap_All_in_One& b) {
         b.path_arr = {"2", "1", "2"}, b.answer = "2,1,3", b.how_many_empty = 1;
       },
       2, "missing board node \"b3\""},
      {[](Swap_All_in_One& b) { b.path_arr = std::vector<std::string>(80, "1"); }, 80, "a board holds at most 79"},
      {[](Swap_All_in_One& b) {
         b.path_arr = {"2", "1"}, b.answer = "2,1", b._moveEffect = "Wobbly";
       },
       2, "no curve \"Wobbly\""},
      // Mode 2+: the piece walks 1 -> 2 -> 3 into empty places.
      {[](Swap_All_in_One& b) {
         b.path_arr = {"2", "1,3", "2"}, b.answer = "3", b.how_many_empty = 2;
       },
       3, "note: Swap_All_in_One: solvable in 2 moves"},
  };
  int i = 0;
  for (const Case& c : cases) {
    scene = std::make_unique<Scene>();
    Swap_All_in_One& b = board("aio" + std::to_string(i), c.nodes).add<Swap_All_in_One>();
    b.move_effect = false;
    c.set(b);
    const CheckReport r = run();
    EXPECT_NE(at(r, "aio" + std::to_string(i)).find(c.finding), std::string::npos)
        << "case " << i << ": expected \"" << c.finding << "\", got:\n"
        << at(r, "aio" + std::to_string(i));
    ++i;
  }
}

TEST_F(CheckSwap, ABoardThatStartsSolvedStillNeedsAMove) {
  // One peg: solved as it stands, but the game judges only after a jump and none can be made.
  Swap_Puzzle2& peg = board("lone_peg", 49).add<Swap_Puzzle2>();
  peg.Skip = false;
  for (int c = 1; c <= 49; ++c)
    if (c != 25) peg.hiden_path.push_back(c);
  // Every piece on its answer place: a trade and the trade back.
  Swap_All_in_One& aio = board("placed", 3).add<Swap_All_in_One>();
  aio.move_effect = false;
  aio.path_arr = {"2", "1,3", "2"};
  aio.answer = "1,2,3,";
  const CheckReport r = run();
  EXPECT_NE(at(r, "lone_peg").find("error: Swap_Puzzle2: no position reachable"), std::string::npos)
      << at(r, "lone_peg");
  EXPECT_EQ(at(r, "placed"), "note: Swap_All_in_One: solvable in 2 moves\n");
}

TEST_F(CheckSwap, ABoardBeyondTheBoundIsNotSettled) {
  // Ten pieces that may trade freely but must turn a ten-cycle: nine trades deep.
  Swap_All_in_One& b = board("wide", 10).add<Swap_All_in_One>();
  b.path_arr = std::vector<std::string>(10, "1");
  b.path_available = false;
  b.answer = "2,3,4,5,6,7,8,9,10,1";
  b.move_effect = false;
  const size_t was = check::set_swap_search_bound(2000);
  const CheckReport r = run();
  check::set_swap_search_bound(was);
  EXPECT_EQ(at(r, "wide"), "warning: Swap_All_in_One: not settled within 2000 positions\n");
}

}  // namespace
}  // namespace lk::test
