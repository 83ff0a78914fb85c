// Loading a generated scene of 2,000 nodes (sprites, colliders, behaviours with node references
// and operation bindings) against parsing the same JSON text only, in the same run.
// Budget: a load stays under 50 ms. Counters: load_ms, parse_ms, x_parse (load / parse).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/log.h"
#include "host/scene/loader.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"

namespace {

// Has fields and an operation to bind but no on_frame, because these scenes are loaded and never
// run. The bound names must match the keys make_scene writes.
class BenchLever : public lk::Behaviour {
 public:
  lk::NodeRef target;
  int val = 0;
  std::string id;
  lk::OpBinding on_click;
  void pull() {}
  static void bind(lk::Binder<BenchLever>& b) {
    b.field("target", &BenchLever::target);
    b.field("val", &BenchLever::val);
    b.field("id", &BenchLever::id);
    b.field("on_click", &BenchLever::on_click);
    b.op("pull", &BenchLever::pull);
  }
};

constexpr int kRooms = 20;
constexpr int kPerRoom = 99;  // plus the room node itself: 20 x 100 = 2,000 nodes

std::string make_scene() {
  std::string s = R"({"game": {"title": "bench"}, "root": {"name": "Canvas", "children": [)";
  for (int r = 0; r < kRooms; ++r) {
    if (r) s += ",";
    s += R"({"name": "Bg)" + std::to_string(r + 1) + R"(", "scale": 100, "active": )" + (r ? "false" : "true") +
         R"(, "children": [)";
    for (int k = 0; k < kPerRoom; ++k) {
      if (k) s += ",";
      const std::string n = std::to_string(k);
      s += R"({"name": "obj)" + n + R"(", "position": [)" + std::to_string(k % 10) + ", " + std::to_string(k / 10) +
           R"(], "sprite": {"color": "#ff8800", "size": [1, 1], "sorting_order": )" + n +
           R"(, "shape": {"kind": "rect", "corner_radius": 0.1}}, "collider": {"size": [1, 1]})";
      // Ten levers per room, 200 in the scene, each with a node reference and an operation binding
      // to resolve. The line break inside the raw string falls between two members, where JSON
      // allows whitespace.
      if (k % 10 == 0)
        s += R"(, "behaviours": {"BenchLever": {"target": "../obj0", "val": )" + n + R"(, "id": "b_mc",
                 "on_click": {"node": "../obj0", "behaviour": "BenchLever", "operation": "pull"}}})";
      s += "}";
    }
    s += "]}";
  }
  return s + "]}}";
}

// Built once, on the first call, and shared by both benchmarks so they read identical bytes.
const std::string& scene_text() {
  static const std::string text = make_scene();
  return text;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Takes the middle of nine runs. The first may also include building the scene text, and the
// median drops such an outlier.
double median_parse_ms() {
  std::vector<double> runs;
  for (int i = 0; i < 9; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    {
      // The false turns exceptions off: text that does not parse would give a discarded value
      // instead of a throw.
      nlohmann::json j = nlohmann::json::parse(scene_text(), nullptr, false);
      benchmark::DoNotOptimize(j);
    }  // freeing the document counts, as it does in a load
    runs.push_back(ms_since(t0));
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

void BM_ParseOnly(benchmark::State& state) {
  for (auto _ : state) {
    nlohmann::json j = nlohmann::json::parse(scene_text(), nullptr, false);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene_text().size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

// Measures the parse baseline itself, before the timed loop, so x_parse is available even when
// BM_ParseOnly is filtered out.
void BM_LoadScene(benchmark::State& state) {
  lk::set_log_echo(false);
  lk::register_class<BenchLever>("BenchLever");
  const double parse_ms = median_parse_ms();
  double load_total = 0;
  size_t nodes = 0;
  for (auto _ : state) {
    // Creating the scene is kept out of the benchmark's time. The separate clock below covers just
    // the load call and feeds the load_ms counter.
    state.PauseTiming();
    auto scene = std::make_unique<lk::Scene>();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const lk::LoadResult r = lk::load_scene_from_string(*scene, scene_text(), "scene.json");
    load_total += ms_since(t0);
    // SkipWithError does not leave the loop by itself, hence the break.
    if (!r.ok) {
      state.SkipWithError(r.error_text().c_str());
      break;
    }
    nodes = r.node_count;
    state.PauseTiming();
    // Frees the scene while timing is paused; left to the end of the loop body, its destructor
    // would run on the clock.
    scene.reset();
    state.ResumeTiming();
  }
  // A mean over the iterations, or 0 when none ran, which avoids dividing by zero. The parse
  // figure beside it is a median.
  const double load_ms = state.iterations() ? load_total / double(state.iterations()) : 0;
  state.counters["nodes"] = double(nodes);
  state.counters["load_ms"] = load_ms;
  state.counters["parse_ms"] = parse_ms;
  // A 30 ms load over a 10 ms parse gives 3; a parse time of 0 gives 0 instead of a division by
  // zero.
  state.counters["x_parse"] = parse_ms > 0 ? load_ms / parse_ms : 0;
  // Reports the budget as 1 or 0, with exactly 50 ms counting as over. It does not fail the run.
  state.counters["under_50ms"] = load_ms < 50 ? 1 : 0;
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
