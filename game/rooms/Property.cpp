/*
 * Makes the plain values settable from scene data and records the starting placement; scale,
 * position and rotation are not bound, so within this class they get their values only from the
 * first-frame capture.
 */
#include "game/rooms/Property.h"

namespace lk {

void Property::bind(Binder<Property>& b) {
  b.field("val", &Property::val);
  b.field("pro", &Property::pro);
  b.field("pos", &Property::pos);
  b.field("row", &Property::row);
  b.field("col", &Property::col);
  b.field("have_box", &Property::have_box);
  b.field("sort_order", &Property::sort_order);
  b.field("id", &Property::id);
  b.field("clip_mc", &Property::clip_mc);
  b.field("rot_val", &Property::rot_val);
}

void Property::on_first_frame() {
  scale = node().local_scale;
  position = node().local_position;
  rotation = node().local_euler;
  if (const Sprite* s = node().sprite()) sort_order = s->sorting_order;
}

}  // namespace lk
