/*
 * Turns a pointer drag into a scroll value and moves the content node to match. on_frame stores
 * the pointer x and the value at the press and derives the value of each held frame from those
 * two, so rounding does not pile up. set_value clamps the result, then place_content offsets the
 * content from its remembered rest x.
 */
#include "host/scene/scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "host/scene/scene.h"

namespace lk {

void ScrollBar::bind(Binder<ScrollBar>& b) {
  b.field("content", &ScrollBar::content)
      .field("travel", &ScrollBar::travel)
      .field("value", &ScrollBar::value)
      .field("drag_threshold", &ScrollBar::drag_threshold);
}

ScrollBar* ScrollBar::around(const SceneNode* n) {
  for (; n; n = n->parent())
    if (ScrollBar* s = n->get<ScrollBar>()) return s;
  return nullptr;
}

void ScrollBar::on_first_frame() { set_value(value); }

void ScrollBar::set_value(float v) {
  value = std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f;
  place_content();
}

void ScrollBar::place_content() {
  SceneNode* c = content.get();
  if (!c) return;
  // Read once, before the first offset is written; a later read would take the offset for part of
  // the rest position.
  if (!rest_known_) {
    rest_x_ = c->local_position.x;
    rest_known_ = true;
  }
  c->local_position.x = rest_x_ - value * travel;
}

float ScrollBar::pointer_x() const {
  const Vec2 world = scene().input().pointer_world();
  const SceneNode* c = content.get();
  // Scrolling does not move the parent's space; in the content's own space the pointer x would
  // shift as the content moves.
  const SceneNode* space = c ? c->parent() : nullptr;
  return space ? space->world_to_local(world).x : world.x;
}

void ScrollBar::on_frame() {
  Input& in = scene().input();
  if (in.primary_went_down()) {
    grabbed_ = false;
    dragged_ = false;
    // Only a press on this area (and not on a layer over it) grabs the content.
    for (SceneNode* hit = scene().ray_test(in.pointer_world()); hit; hit = hit->parent()) {
      if (hit == &node()) {
        grabbed_ = true;
        break;
      }
    }
    press_x_ = pointer_x();
    press_value_ = value;
  }
  if (!grabbed_) return;
  if (!in.primary_held()) {
    grabbed_ = false;
    return;
  }
  // With travel 4 and 0.5 at the press, a pointer 1 unit to the left gives 0.5 + 1/4 = 0.75, and
  // the content also moves 1 left.
  const float dx = pointer_x() - press_x_;
  if (std::fabs(dx) > drag_threshold) dragged_ = true;
  if (travel > 0) set_value(press_value_ - dx / travel);
}

}  // namespace lk
