// The scene clock: scaled and unscaled time. At time scale 0 tweens and delayed calls stand still
// (a full-screen ad is showing); input and per-frame code still run.
#pragma once

namespace lk {

struct Clock {
  float time_scale = 1;
  double time = 0;           // scaled seconds since the scene started
  double unscaled_time = 0;  // real seconds since the scene started
  float delta = 0;           // scaled delta of this frame
  float unscaled_delta = 0;
  unsigned long long frame = 0;

  void advance(float real_dt) {
    unscaled_delta = real_dt;
    delta = real_dt * time_scale;
    unscaled_time += real_dt;
    time += delta;
    ++frame;
  }
};

}  // namespace lk
