/*
 * Checks which nodes a tap can reach and in what order they are listed, using boxes that are
 * covered, inactive, disabled or triggers.
 */
#include "host/scene/reachable.h"

#include <gtest/gtest.h>

#include "host/backend/headless/headless.h"

namespace lk::test {
namespace {

std::vector<std::string> names(const std::vector<SceneNode*>& v) {
  std::vector<std::string> out;
  for (SceneNode* n : v) out.push_back(n->name());
  return out;
}

TEST(Reachable, ListsTappableNodesInReadingOrderAndLeavesOutCoveredOnes) {
  HeadlessHost host;
  Scene& scene = host.scene();
  auto box = [&](const char* name, Vec2 pos, Vec2 size, int order) -> SceneNode& {
    SceneNode& n = scene.root().add_child(name);
    n.local_position = {pos.x, pos.y, 0};
    n.add_collider().size = size;
    n.add_sprite().sorting_order = order;
    return n;
  };
  box("bottom_right", {200, -200}, {50, 50}, 0);
  box("top_right", {200, 210}, {50, 50}, 0);
  box("top_left", {-200, 200}, {50, 50}, 0);
  box("under_panel", {0, 0}, {50, 50}, 0);
  box("panel", {0, 0}, {300, 100}, 10);  // drawn above "under_panel": takes its taps
  box("hidden", {-300, -100}, {50, 50}, 0).set_active(false);
  box("trigger", {300, -100}, {50, 50}, 0).collider()->trigger = true;
  box("disabled", {-300, 0}, {50, 50}, 0).collider()->enabled = false;
  scene.start();
  // top_right sits 10 units higher than top_left but still comes second: such a small difference
  // counts as one row, and rows read from left to right.
  EXPECT_EQ(names(reachable_nodes(scene)),
            (std::vector<std::string>{"top_left", "top_right", "panel", "bottom_right"}));
  // Passing true lets triggers in. This one, at y -100, falls between the panel at 0 and
  // bottom_right at -200.
  EXPECT_EQ(names(reachable_nodes(scene, 30, true)),
            (std::vector<std::string>{"top_left", "top_right", "panel", "trigger", "bottom_right"}));
  // The box is centred on the node, so a size of 300 x 100 reaches 150 and 50 either way.
  const WorldBox b = collider_world_box(*scene.find("panel"));
  EXPECT_FLOAT_EQ(b.min.x, -150);
  EXPECT_FLOAT_EQ(b.max.y, 50);
}

}  // namespace
}  // namespace lk::test
