#include "host/scene/reachable.h"

#include <algorithm>
#include <cmath>

namespace lk {

// Corners of a node's collider in world space.
void collider_corners(const BoxCollider& c, const Affine2& m, Vec2 out[4]) {
  const float hx = c.size.x * 0.5f, hy = c.size.y * 0.5f;
  out[0] = m.apply({c.offset.x - hx, c.offset.y - hy});
  out[1] = m.apply({c.offset.x + hx, c.offset.y - hy});
  out[2] = m.apply({c.offset.x + hx, c.offset.y + hy});
  out[3] = m.apply({c.offset.x - hx, c.offset.y + hy});
}

// Separating-axis test of two convex quads.
bool quads_overlap(const Vec2 a[4], const Vec2 b[4]) {
  const Vec2* quads[2] = {a, b};
  for (const Vec2* q : quads) {
    for (int i = 0; i < 2; ++i) {
      const Vec2 e = q[i + 1] - q[i];
      const Vec2 axis{-e.y, e.x};
      if (axis.x == 0 && axis.y == 0) continue;
      float amin = 1e30f, amax = -1e30f, bmin = 1e30f, bmax = -1e30f;
      for (int k = 0; k < 4; ++k) {
        const float pa = a[k].x * axis.x + a[k].y * axis.y;
        const float pb = b[k].x * axis.x + b[k].y * axis.y;
        amin = std::min(amin, pa);
        amax = std::max(amax, pa);
        bmin = std::min(bmin, pb);
        bmax = std::max(bmax, pb);
      }
      if (amax < bmin || bmax < amin) return false;
    }
  }
  return true;
}

WorldBox collider_world_box(const SceneNode& n) {
  const BoxCollider& c = *n.collider();
  const Vec2 h{std::fabs(c.size.x) * 0.5f, std::fabs(c.size.y) * 0.5f};
  const Vec2 corners[4] = {{c.offset.x - h.x, c.offset.y - h.y},
                           {c.offset.x + h.x, c.offset.y - h.y},
                           {c.offset.x + h.x, c.offset.y + h.y},
                           {c.offset.x - h.x, c.offset.y + h.y}};
  WorldBox b{{1e30f, 1e30f}, {-1e30f, -1e30f}};
  for (const Vec2& l : corners) {
    const Vec2 w = n.local_to_world(l);
    b.min = {std::min(b.min.x, w.x), std::min(b.min.y, w.y)};
    b.max = {std::max(b.max.x, w.x), std::max(b.max.y, w.y)};
  }
  return b;
}

std::vector<SceneNode*> reachable_nodes(Scene& scene, float row_tolerance, bool with_triggers) {
  struct Found {
    SceneNode* n;
    Vec2 c;
    size_t order;  // of discovery: equal places keep it
  };
  std::vector<Found> found;
  std::vector<SceneNode*> stack{&scene.root()};
  while (!stack.empty()) {
    SceneNode* n = stack.back();
    stack.pop_back();
    if (!n->active_in_hierarchy() || n->pending_destroy()) continue;
    const BoxCollider* c = n->collider();
    if (c && c->enabled && !c->blocker && (with_triggers || !c->trigger)) {
      const Vec2 centre = n->local_to_world(c->offset);
      if (scene.ray_test(centre, !with_triggers) == n) found.push_back({n, centre, found.size()});
    }
    for (auto& child : n->children()) stack.push_back(child.get());
  }
  // Top row first (y is up), then left to right within a row; equal places in the order found.
  // One comparator for both sorts, with the discovery order as the last key, gives the order two
  // stable sorts would (one sort instantiation is less code for the web page to load).
  struct ByPlace {
    bool across;
    bool operator()(const Found& a, const Found& b) const {
      if (across && a.c.x != b.c.x) return a.c.x < b.c.x;
      if (a.c.y != b.c.y) return a.c.y > b.c.y;
      return a.order < b.order;
    }
  };
  std::sort(found.begin(), found.end(), ByPlace{false});
  std::vector<SceneNode*> out;
  out.reserve(found.size());
  for (size_t i = 0; i < found.size();) {
    size_t j = i;
    while (j < found.size() && found[i].c.y - found[j].c.y <= row_tolerance) ++j;
    std::sort(found.begin() + static_cast<long>(i), found.begin() + static_cast<long>(j), ByPlace{true});
    for (size_t k = i; k < j; ++k) out.push_back(found[k].n);
    i = j;
  }
  return out;
}

}  // namespace lk
