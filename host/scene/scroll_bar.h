// ScrollBar: a horizontal scroll position `value` in 0 … 1 that moves a content node along x,
// driven by dragging over the bar's node. A press whose ray test hits the bar's node or one of
// its descendants grabs the content; while the pointer is held the content follows it:
//   value = value at the press − (pointer x − pointer x at the press) / travel   (clamped 0 … 1)
//   content local x = its rest x − value × travel
// with pointer x measured in the content parent's local units. Code may set the value at any
// time (set_value); the content moves at once. A press that moved further than `drag_threshold`
// is a drag, and buttons inside the scrolled area do not count its release as a tap.
#pragma once

#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class ScrollBar : public Behaviour {
 public:
  // ---- scene data
  NodeRef content;
  float travel = 1;  // content movement (parent's local units) from value 0 to 1
  float value = 0;
  float drag_threshold = 0.05f;  // pointer movement (parent's local units) that makes a drag

  static void bind(Binder<ScrollBar>& b);

  void on_first_frame() override;
  void on_frame() override;

  void set_value(float v);
  bool grabbed() const { return grabbed_; }
  // The current press (or the last one, until the next press starts) moved far enough to scroll.
  bool dragged() const { return dragged_; }
  // The nearest ScrollBar on `n` or one of its ancestors, or null.
  static ScrollBar* around(const SceneNode* n);

 private:
  float pointer_x() const;
  void place_content();
  bool rest_known_ = false;
  float rest_x_ = 0;
  bool grabbed_ = false, dragged_ = false;
  float press_x_ = 0, press_value_ = 0;
};

}  // namespace lk
