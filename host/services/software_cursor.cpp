/*
 * Mirrors the scene's cursor request onto one reused sprite node under the root. Nothing is cached
 * between calls: picture, size, pivot and position are written afresh each time, and an unusable
 * request only hides the node.
 */
#include "host/services/software_cursor.h"

#include "host/scene/resources.h"
#include "host/scene/scene.h"

namespace lk {

void update_software_cursor(Scene& scene) {
  const CursorRequest& req = scene.cursor();
  SceneNode& root = scene.root();
  SceneNode* node = root.find_child("software_cursor");
  const PictureInfo* pic = req.software && !req.picture.empty() ? scene.resources().picture(req.picture) : nullptr;
  if (!pic || pic->width <= 0 || pic->height <= 0) {
    if (node && node->active_self()) node->set_active(false);
    return;
  }
  if (!node) node = &root.add_child("software_cursor");
  Sprite& sp = node->add_sprite();
  sp.picture = req.picture;
  // One picture pixel per canvas pixel; the hot spot counts from the top-left, y down.
  sp.size = {float(pic->width), float(pic->height)};
  // The pivot is a fraction of the size: a hot spot of (8, 8) in a 32x32 picture gives (0.25,
  // 0.75).
  sp.pivot = {req.hot_spot.x / float(pic->width), 1.0f - req.hot_spot.y / float(pic->height)};
  sp.sorting_order = kSoftwareCursorOrder;
  const Vec2 at = root.world_to_local(scene.input().pointer_world());
  node->local_position = {at.x, at.y, 0};
  if (!node->active_self()) node->set_active(true);
}

}  // namespace lk
