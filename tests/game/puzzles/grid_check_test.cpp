// The scene check on grid boards: solver results on the boards' nodes, the scene data that would
// leave a board dead, boards of many cells and boards that start solved.
#include <gtest/gtest.h>

#include "game/puzzles/grid/Photo_5_3.h"
#include "game/puzzles/grid/Sukoban_Auto1.h"
#include "game/puzzles/grid/move_puzzle1.h"
#include "game/puzzles/grid/move_puzzle3.h"
#include "game/register.h"
#include "game/rooms/Property.h"
#include "game/tools/check_grid.h"
#include "game/tools/scene_check.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"

namespace lk {
namespace {

class GridCheck : public ::testing::Test {
 protected:
  void SetUp() override { register_game_classes(); }
  void TearDown() override { Registry::instance().reset_class_state(); }

  SceneNode& board(const std::string& name) { return scene.root().add_child(name); }
  CheckReport run() { return check_scene(scene, nlohmann::json::object()); }
  static bool noted(const CheckReport& r, const std::string& path, const std::string& text) {
    for (const CheckIssue& n : r.issues)
      if (n.note && n.node_path.find(path) != std::string::npos && n.message.find(text) != std::string::npos)
        return true;
    return false;
  }

  Scene scene;
};

TEST_F(GridCheck, BoardsAreSolvedOrReportedWithWhatBlocksThem) {
  // A hexagon whose tile 4 lacks the id "b_num", a skip-only button board with skip off, a box
  // level without rows, and a photo without its picture.
  SceneNode& hex = board("hex");
  hex.add<move_puzzle3>();
  for (int k = 1; k <= 19; ++k) {
    SceneNode& t = hex.add_child("b" + std::to_string(k));
    if (k != 4) t.add<Property>().id = "b_num";
  }
  SceneNode& rings = board("rings");
  rings.add<move_puzzle1>().Skip = false;
  for (int k = 1; k <= 16; ++k) rings.add_child("b" + std::to_string(k));
  rings.add_child("btn1");
  rings.add_child("btn99");
  SceneNode& boxes = board("boxes");
  boxes.add<Sukoban_Auto1>().row_count = 0;
  SceneNode& fine = board("fine_boxes");
  fine.add<Sukoban_Auto1>();
  SceneNode& photo = board("photo");
  photo.add<Photo_5_3>();
  for (int k = 1; k <= 15; ++k) photo.add_child("b" + std::to_string(k)).add_mask();

  const CheckReport r = run();
  EXPECT_TRUE(r.has("hex/b4", "id \"b_num\"")) << r.text();
  EXPECT_FALSE(r.has("hex/b5", "b_num")) << r.text();
  EXPECT_TRUE(r.has("hex", "removes item 15")) << r.text();
  EXPECT_TRUE(noted(r, "hex", "solvable in 5 moves: b2, b7, b4, b3, b15")) << r.text();
  EXPECT_TRUE(r.has("rings/btn99", "ring number 1 ... 16")) << r.text();
  EXPECT_TRUE(r.has("rings", "solvable only through skip")) << r.text();
  bool skip_error = false;
  for (const CheckIssue& i : r.issues)
    skip_error = skip_error || (i.error && i.message.find("Skip is false") != std::string::npos);
  EXPECT_TRUE(skip_error) << "skip-only with Skip false is an error\n" << r.text();
  EXPECT_TRUE(r.has("boxes", "row_count must be at least 1")) << r.text();
  EXPECT_TRUE(r.has("boxes", "missing the template \"man_mc\"")) << r.text();
  EXPECT_TRUE(noted(r, "fine_boxes", "solvable in 3 moves: right, right, right")) << r.text();
  EXPECT_TRUE(r.has("photo", "swap_image is not set")) << r.text();
  EXPECT_TRUE(r.has("photo/b1", "child \"bg\"")) << r.text();
  EXPECT_TRUE(noted(r, "photo", "at most 14 swaps")) << r.text();
}

namespace grid = puzzles::grid;

TEST_F(GridCheck, BoardsOfMoreThan256CellsAreSearchedCellByCell) {
  // One row of 300: the player, a box, 297 floor cells and the target.
  std::vector<int> level(300, 0);
  level[0] = 3;
  level[1] = 2;
  level[299] = 5;
  const check::GridSolve box = check::solve_box(grid::build_box_board(level, 300));
  EXPECT_EQ(box.kind, check::GridSolve::Solvable) << box.text();
  EXPECT_EQ(box.moves, 298);

  // Two rows of 200 holes: the piece slides from the first hole to the last.
  grid::Maze maze;
  maze.row_count = 200;
  for (int h = 0; h < 400; ++h) maze.col.push_back(h % 200 + 1);
  maze.start = {0};
  maze.answer = {399};
  const check::GridSolve slide = check::solve_maze(maze);
  EXPECT_EQ(slide.text(), "solvable in 2 moves: right, down");
}

TEST_F(GridCheck, ABoardThatStartsSolvedStillNeedsAJudgedMove) {
  // The boxes are judged after a push onto a target only; the maze after every slide.
  struct BoxCase {
    const char* what;
    std::vector<int> level;
    const char* result;
  };
  const BoxCase boxes[] = {
      {"no move at all", {3, 1, 6}, "solvable only through skip"},
      {"a step but no push", {3, 0, 6}, "solvable only through skip"},
      {"pushed off and on again", {3, 6, 0, 5}, "solvable in 2 moves: right, right"},
      {"an ordinary push", {3, 2, 5}, "solvable in 1 move: right"},
  };
  for (const BoxCase& c : boxes) {
    const int cells = int(c.level.size());
    const std::string got = check::solve_box(grid::build_box_board(c.level, cells)).text();
    EXPECT_EQ(got.rfind(c.result, 0), 0u) << c.what << ": " << got;
  }
  grid::Maze stuck;
  stuck.row_count = 1;
  stuck.col = {1};
  stuck.start = stuck.answer = {0};
  EXPECT_EQ(check::solve_maze(stuck).kind, check::GridSolve::SkipOnly);
  grid::Maze there_and_back = stuck;
  there_and_back.row_count = 2;
  there_and_back.col = {1, 2};
  EXPECT_EQ(check::solve_maze(there_and_back).text(), "solvable in 2 moves: right, left");

  // In a scene, such a board with Skip off is an error.
  SceneNode& n = board("placed_boxes");
  Sukoban_Auto1& b = n.add<Sukoban_Auto1>();
  b.level_arr = {3, 1, 6};
  b.row_count = 3;
  b.Skip = false;
  const CheckReport r = run();
  bool dead = false;
  for (const CheckIssue& i : r.issues)
    dead = dead || (i.error && i.node_path.find("placed_boxes") != std::string::npos &&
                    i.message.find("Skip is false") != std::string::npos);
  EXPECT_TRUE(dead) << r.text();
}

}  // namespace
}  // namespace lk
