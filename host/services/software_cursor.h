// The cursor the engine draws itself, for a CursorRequest with `software` set: a node
// "software_cursor" under the root whose sprite shows the requested picture with its hot spot
// at the pointer, above everything else (also the dialogs and ads). It has no collider, so taps
// go through it. Backends call update_software_cursor after every frame, before drawing; the node
// is hidden while the request is not a software one or names no known picture.
#pragma once

namespace lk {

class Scene;

constexpr int kSoftwareCursorOrder = 32000;

void update_software_cursor(Scene& scene);

}  // namespace lk
