// Scene check: no control may lie under the advertisement banner. Android and the desktop's
// simulated ads draw the banner over a corner of the screen for the whole game, so a collider
// there takes taps the player cannot make. Tested on the reference canvas, where the game's
// layout is fixed; colliders that cover the whole canvas are modal blockers, not controls.
#include "game/ads/EMP_Script.h"
#include "game/tools/scene_check_detail.h"
#include "host/scene/reachable.h"

namespace lk::check {

namespace {
std::string pixels(float v) { return std::to_string(int(std::lround(v))); }
}  // namespace

void banner_rules(Checker& c) {
  const Vec2 canvas = c.scene.viewport().reference;
  const Rect banner = banner_rect(EMP_Script::kBannerPosition, canvas);
  const std::string where = "x " + pixels(banner.x) + " ... " + pixels(banner.x + banner.w) + ", y " +
                            pixels(banner.y) + " ... " + pixels(banner.y + banner.h);
  std::vector<SceneNode*> stack{&c.scene.root()};
  while (!stack.empty()) {
    SceneNode* n = stack.back();
    stack.pop_back();
    for (size_t i = n->child_count(); i-- > 0;) stack.push_back(n->child(i));
    const BoxCollider* col = n->collider();
    if (!col || !col->enabled) continue;
    const WorldBox b = collider_world_box(*n);
    const bool blocker =
        b.min.x <= -canvas.x / 2 && b.max.x >= canvas.x / 2 && b.min.y <= -canvas.y / 2 && b.max.y >= canvas.y / 2;
    const bool overlaps =
        b.max.x > banner.x && b.min.x < banner.x + banner.w && b.max.y > banner.y && b.min.y < banner.y + banner.h;
    if (overlaps && !blocker)
      c.error(n, "collider lies under the advertisement banner (Android, desktop ads: " + where + ")");
  }
}

}  // namespace lk::check
