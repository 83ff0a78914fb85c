// particle_size_change: a tuning aid for particle sizes; every frame the node's emitter takes
// hSliderValue as its start size. While the controller's `testing` is on, a slider for 0 ... 10
// bound to hSliderValue is shown at the top left of the screen (25, 45 pixels from the corner,
// 100 x 30): pressing or dragging along it sets the value. It is built from scene nodes
// ("particle_size_slider" under the root) and goes when testing is switched off.
#pragma once

#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class particle_size_change : public Behaviour {
 public:
  static constexpr float kMax = 10;

  float hSliderValue = 1;

  static void bind(Binder<particle_size_change>& b);

  void on_first_frame() override;
  void on_frame() override;
  void on_destroy() override;

  // Sets the value from a point on the slider's track (clamped to 0 ... kMax).
  void slide_to(Vec2 world);

 private:
  void show_slider(bool on);

  ParticleEmitter* emitter_ = nullptr;
  NodeRef slider_, knob_;
};

}  // namespace lk
