// What a player can tap on the current screen: every active node with an enabled, non-trigger
// collider (and no blocker) that the pointer would reach at the collider's centre (nothing drawn
// above it takes the tap). Used by keyboard focus, hotspot outlines and the random tester, so all three agree
// with what a tap would do. Costs one ray test per collider: call it on demand, not per frame.
#pragma once

#include <vector>

#include "host/math.h"
#include "host/scene/scene.h"

namespace lk {

struct WorldBox {
  Vec2 min, max;  // axis-aligned bounds in world (canvas) units
  Vec2 centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
};

// The collider's box in world units (axis-aligned around its rotated corners).
WorldBox collider_world_box(const SceneNode& n);
// The four corners of collider `c` under the world transform `m`, and the separating-axis test of
// two such quads (touching counts): how trigger contacts are found.
void collider_corners(const BoxCollider& c, const Affine2& m, Vec2 out[4]);
bool quads_overlap(const Vec2 a[4], const Vec2 b[4]);

// Reachable nodes in reading order: rows from the top of the screen down (centres within
// `row_tolerance` world units of a row's first centre share the row), left to right in a row.
// With `with_triggers`, trigger colliders count too: a press reaches them like any collider (the
// game's item pictures and drop targets are triggers), so keyboard focus and random testers
// want them; outlines of hotspots usually do not.
std::vector<SceneNode*> reachable_nodes(Scene& scene, float row_tolerance = 30.0f, bool with_triggers = false);

}  // namespace lk
