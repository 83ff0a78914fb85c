// Tween stepping: 200 running tweens (plain, and as steps of sequences) against an update with no
// tweens, measured in the same run and printed as ratios. Heap allocations inside the timed loop
// are counted too: the steady state must not allocate.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "host/log.h"
#include "host/scene/node.h"
#include "host/time/tween.h"

namespace {
std::atomic<long> g_allocs{0};
}  // namespace

// GCC sees the malloc inside the replaced operator new and flags the matching free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Nodes {
  lk::SceneNode root{"root"};
  std::vector<lk::SceneNode*> list;
  explicit Nodes(int n) {
    for (int i = 0; i < n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "n%d", i);
      lk::SceneNode& c = root.add_child(name);
      c.add_sprite();
      c.add_fill();
      list.push_back(&c);
    }
  }
};

// A mix like the game's: moves, scales, fades, fills and turns, each looping back and forth so
// the count stays at 200 however long the benchmark runs.
void add_plain(lk::Tweens& tw, Nodes& nodes) {
  for (size_t i = 0; i < nodes.list.size(); ++i) {
    lk::SceneNode& n = *nodes.list[i];
    const float d = 0.3f + 0.01f * float(i % 17);
    lk::TweenRef r;
    switch (i % 5) {
      case 0:
        r = tw.move_y(n, 1.21f, d);
        break;
      case 1:
        r = tw.scale(n, {1.15f, 1.15f, 1}, d);
        break;
      case 2:
        r = tw.fade(n, 0, d);
        break;
      case 3:
        r = tw.fill(n, 0, d);
        break;
      default:
        r = tw.rotate_z(n, 350, d, lk::RotateMode::Shortest);
        break;
    }
    r.loops(-1, lk::LoopType::Yoyo).ease(i % 2 ? lk::Ease::OutBack : lk::Ease::Default);
  }
}

// 50 pulse-like sequences of 4 steps each (200 tweens), looping back and forth.
void add_sequences(lk::Tweens& tw, Nodes& nodes) {
  for (size_t i = 0; i + 3 < nodes.list.size(); i += 4) {
    lk::SequenceRef s = tw.sequence();
    s.append(tw.scale(*nodes.list[i], 1.15f, 0.25f))
        .append(tw.scale(*nodes.list[i], 1.f, 0.25f))
        .join(tw.fade(*nodes.list[i + 1], 0.5f, 0.2f))
        .append_interval(0.1f)
        .append(tw.move_x(*nodes.list[i + 2], 2, 0.3f))
        .insert(0.1f, tw.rotate_z(*nodes.list[i + 3], 90, 0.4f));
    s.loops(-1, lk::LoopType::Yoyo);
  }
}

void run(benchmark::State& state, lk::Tweens& tw) {
  for (int i = 0; i < 120; ++i) tw.update(1.f / 60.f);  // warm: pools and vectors at size
  const long before = g_allocs.load();
  for (auto _ : state) tw.update(1.f / 60.f);
  state.counters["tweens"] = double(tw.running());
  state.counters["allocs/iter"] = double(g_allocs.load() - before) / double(state.iterations());
}

void BM_EmptyUpdate(benchmark::State& state) {
  lk::Tweens tw;
  run(state, tw);
}
BENCHMARK(BM_EmptyUpdate);

void BM_Update200Tweens(benchmark::State& state) {
  Nodes nodes(200);
  lk::Tweens tw;
  add_plain(tw, nodes);
  run(state, tw);
}
BENCHMARK(BM_Update200Tweens);

void BM_Update50SequencesOf4(benchmark::State& state) {
  Nodes nodes(200);
  lk::Tweens tw;
  add_sequences(tw, nodes);
  run(state, tw);
}
BENCHMARK(BM_Update50SequencesOf4);

// Creating and finishing tweens in a steady stream reuses slots instead of allocating.
void BM_Churn20PerFrame(benchmark::State& state) {
  Nodes nodes(20);
  lk::Tweens tw;
  auto frame = [&] {
    for (lk::SceneNode* n : nodes.list) tw.move_x(*n, 1, 0.05f);
    tw.update(1.f / 60.f);
  };
  for (int i = 0; i < 120; ++i) frame();
  const long before = g_allocs.load();
  for (auto _ : state) frame();
  state.counters["allocs/iter"] = double(g_allocs.load() - before) / double(state.iterations());
}
BENCHMARK(BM_Churn20PerFrame);

}  // namespace

int main(int argc, char** argv) { return lk::bench::run_with_ratios(argc, argv, "BM_EmptyUpdate", "x empty"); }
