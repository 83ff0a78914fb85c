// particle_size_change: a tuning aid for particle sizes; every frame the node's emitter takes
// hSliderValue as its start size. The on-screen slider of the original aid is not drawn: the
// host has no immediate-mode interface, and the value is scene data (or set from a test).
#pragma once

#include "host/scene/behaviour.h"
#include "host/scene/registry.h"

namespace lk {

class particle_size_change : public Behaviour {
 public:
  float hSliderValue = 1;

  static void bind(Binder<particle_size_change>& b);

  void on_first_frame() override;
  void on_frame() override;

 private:
  ParticleEmitter* emitter_ = nullptr;
};

}  // namespace lk
