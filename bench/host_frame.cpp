// A headless frame of a busy scene (2,000 nodes, 300 behaviours, 200 running tweens) against an
// empty frame measured in the same run.
#include <benchmark/benchmark.h>

#include "host/log.h"
#include "host/scene/scene.h"

namespace {

struct Spinner : lk::Behaviour {
  float acc = 0;
  void on_frame() override {
    acc += delta_time();
    if (node().local_position.x > 1e9f) node().local_position.x = 0;
  }
};

void build_busy(lk::Scene& s) {
  lk::SceneNode& layer = s.root().add_child("layer");
  layer.local_scale = {100, 100, 1};
  int made = 1, behaviours = 0, tweens = 0;
  for (int room = 0; room < 20 && made < 2000; ++room) {
    lk::SceneNode& r = layer.add_child("Bg" + std::to_string(room));
    ++made;
    for (int i = 0; i < 99 && made < 2000; ++i, ++made) {
      lk::SceneNode& n = r.add_child("obj" + std::to_string(i));
      n.local_position = {float(i % 10) - 5, float(i / 10) - 5, 0};
      n.add_sprite().sorting_order = i % 7;
      if (i % 3 == 0) n.add_collider().size = {1, 1};
      if (behaviours < 300 && i % 6 == 0) {
        n.add<Spinner>();
        ++behaviours;
      }
      if (tweens < 200 && i % 9 == 1) {
        ++tweens;
        s.tweens().move_y(n, n.local_position.y + 1, 0.7f).loops(-1, lk::LoopType::Yoyo);
      }
    }
  }
}

void BM_EmptyFrame(benchmark::State& state) {
  lk::set_log_echo(false);
  lk::Scene s;
  s.start();
  for (auto _ : state) s.frame(1.f / 60.f);
}
BENCHMARK(BM_EmptyFrame);

void BM_BusyFrame(benchmark::State& state) {
  lk::set_log_echo(false);
  lk::Scene s;
  build_busy(s);
  s.start();
  s.frame(1.f / 60.f);
  state.counters["behaviours"] = double(s.behaviour_count());
  state.counters["tweens"] = double(s.tweens().running());
  for (auto _ : state) s.frame(1.f / 60.f);
}
BENCHMARK(BM_BusyFrame);

// The same scene with the pointer held over it, so the ray test and drag dispatch run every frame.
void BM_BusyFrameWithPointer(benchmark::State& state) {
  lk::set_log_echo(false);
  lk::Scene s;
  build_busy(s);
  s.start();
  s.input().pointer_down({640, 360});
  s.frame(1.f / 60.f);
  for (auto _ : state) {
    s.input().pointer_move({640, 360});
    s.frame(1.f / 60.f);
  }
}
BENCHMARK(BM_BusyFrameWithPointer);

}  // namespace

BENCHMARK_MAIN();
