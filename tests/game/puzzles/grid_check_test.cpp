// The scene check on grid boards: solver results on the boards' nodes, and the scene data that
// would leave a board dead.
#include <gtest/gtest.h>

#include "game/puzzles/grid/Photo_5_3.h"
#include "game/puzzles/grid/Sukoban_Auto1.h"
#include "game/puzzles/grid/move_puzzle1.h"
#include "game/puzzles/grid/move_puzzle3.h"
#include "game/register.h"
#include "game/rooms/Property.h"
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

}  // namespace
}  // namespace lk
