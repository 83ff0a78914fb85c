#include "game/rooms/particle_size_change.h"

namespace lk {

void particle_size_change::bind(Binder<particle_size_change>& b) {
  b.field("hSliderValue", &particle_size_change::hSliderValue);
}

void particle_size_change::on_first_frame() { emitter_ = node().particles(); }

void particle_size_change::on_frame() {
  if (emitter_) emitter_->start_size = hSliderValue;
}

}  // namespace lk
