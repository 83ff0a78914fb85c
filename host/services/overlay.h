// Engine-drawn layers over the game (simulated ads, dialogs): plain scene nodes under the root
// with sorting orders above anything a game uses, so the draw list, the ray test and the
// headless tap helpers treat them like any other node. A layer's backdrop carries a collider
// over the whole canvas, which makes the layer modal for the pointer.
#pragma once

#include <functional>
#include <string>

#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"

namespace lk {

class Scene;

namespace overlay {

constexpr int kAdsOrder = 30000;
constexpr int kDialogOrder = 31000;

// Runs `tick(real_dt)` every frame while its node is active (real time: ads freeze the clock).
class Driver : public Behaviour {
 public:
  std::function<void(float)> tick;
  void on_frame() override;
};

// Runs `on_tap` when a press on the node is released.
class Button : public Behaviour {
 public:
  std::function<void()> on_tap;
  void on_release(const PointerEvent&) override;
};

// A node under the root named `name`, covering the canvas with a backdrop of colour `dim`.
SceneNode& make_layer(Scene& s, const std::string& name, int order, Color dim);
SceneNode& add_panel(SceneNode& parent, const std::string& name, Vec2 pos, Vec2 size, Color c, int order);
SceneNode& add_label(SceneNode& parent, const std::string& name, const std::string& text, Vec2 pos, float size,
                     int order, Color c = {1, 1, 1, 1});
// A panel with a label and a collider; a released press on it runs `on_tap`.
SceneNode& add_button(SceneNode& parent, const std::string& name, const std::string& label, Vec2 pos, Vec2 size,
                      int order, std::function<void()> on_tap);
// Hides `n` at once and destroys it at the end of the frame.
void remove(Scene& s, const NodeRef& n);

}  // namespace overlay
}  // namespace lk
