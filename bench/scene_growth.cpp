// How load and frame costs grow with the scene: generated scenes of 12 rooms (about the shipped
// game's 1,200 nodes), 120 and 240 rooms of 100 nodes each (sprites with shapes, colliders,
// texts, behaviours with node references and operation bindings), only the first room shown.
// Loads and frames of the three sizes alternate; each round gives the cost of the larger scene
// over the base scene, divided by the growth for loads (1 = linear) and as it is for frames (1 =
// the hidden rooms cost nothing).
//   bench_scene_growth [--rounds N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "host/log.h"
#include "host/render/draw_list.h"
#include "host/scene/loader.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"

namespace {

// Gives the generated scenes a behaviour with per-frame work: on_frame bumps val, so a running
// lever has a cost that shows in the frame times. The names passed to bind are the keys make_scene
// writes, so rename them in both places.
class GrowthLever : public lk::Behaviour {
 public:
  lk::NodeRef target;
  int val = 0;
  lk::OpBinding on_click;
  void pull() {}
  void on_frame() override { val += 1; }
  static void bind(lk::Binder<GrowthLever>& b) {
    b.field("target", &GrowthLever::target);
    b.field("val", &GrowthLever::val);
    b.field("on_click", &GrowthLever::on_click);
    b.op("pull", &GrowthLever::pull);
  }
};

// Each room is its own node plus 99 children, 100 in all; 12 rooms and the root make 1,201 nodes.
constexpr int kBaseRooms = 12, kPerRoom = 99;

std::string make_scene(int rooms) {
  std::string s = R"({"game": {"title": "growth"}, "root": {"name": "Canvas", "children": [)";
  for (int r = 0; r < rooms; ++r) {
    if (r) s += ",";
    s += R"({"name": "Bg)" + std::to_string(r + 1) + R"(", "scale": 100, "active": )" + (r ? "false" : "true") +
         R"(, "children": [)";
    for (int k = 0; k < kPerRoom; ++k) {
      if (k) s += ",";
      const std::string n = std::to_string(k);
      // Lays the objects out ten to a row around the room's origin: k = 37 goes to (2, -2).
      s += R"({"name": "obj)" + n + R"(", "position": [)" + std::to_string(k % 10 - 5) + ", " +
           std::to_string(k / 10 - 5) + R"(], "sprite": {"color": "#ff8800", "size": [0.8, 0.8], "sorting_order": )" +
           std::to_string(k % 7) +
           R"(, "shape": {"kind": "rect", "corner_radius": 0.1}}, "collider": {"size": [1, 1]})";
      // Five labels per room, at k = 5, 25, 45, 65 and 85.
      if (k % 20 == 5) s += R"(, "text": {"text": "label )" + n + R"(", "font_size": 0.3})";
      // Ten levers per room, at k = 0, 10, ... 90. Each refers to the obj0 beside it, so the
      // number of references grows in step with the rooms.
      if (k % 10 == 0)
        s += R"(, "behaviours": {"GrowthLever": {"target": "../obj0", "val": )" + n +
             R"(, "on_click": {"node": "../obj0", "behaviour": "GrowthLever", "operation": "pull"}}})";
      s += "}";
    }
    s += "]}";
  }
  return s + "]}}";
}

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Sized {
  int rooms;
  std::string text;
};

// Times the load alone: the scene is constructed before the clock starts and destroyed after t is
// taken. A failed load ends the program, since its time would spoil the ratios.
double load_ms(const Sized& s) {
  auto scene = std::make_unique<lk::Scene>();
  const double t0 = now_ms();
  const lk::LoadResult r = lk::load_scene_from_string(*scene, s.text, "scene.json");
  const double t = now_ms() - t0;
  if (!r.ok) {
    std::fprintf(stderr, "%s\n", r.error_text().c_str());
    std::exit(1);
  }
  return t;
}

// A started scene with the pointer over the shown room; frames include the draw list.
struct Running {
  lk::Scene scene;
  lk::DrawList list;
  explicit Running(const Sized& s) {
    const lk::LoadResult r = lk::load_scene_from_string(scene, s.text, "scene.json");
    if (!r.ok) std::exit(1);
    scene.viewport().width = 1280;
    scene.viewport().height = 720;
    scene.start();
    scene.input().pointer_move({640, 360});
    // Ten untimed frames first, so that work done only in the opening frames stays out of the
    // figures.
    for (int i = 0; i < 10; ++i) frame();
  }
  void frame() {
    scene.frame(1.f / 60.f);
    lk::build_draw_list(scene, list);
  }
  // Mean milliseconds per frame over n frames, which evens out single slow ones.
  double frames_ms(int n) {
    const double t0 = now_ms();
    for (int i = 0; i < n; ++i) frame();
    return (now_ms() - t0) / n;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 9;
  // Arguments are read in pairs, so a last --rounds without a value is ignored. Text that is not a
  // number reads as 0 and is raised to 1, which keeps the figures from being empty.
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  lk::set_log_echo(false);
  // Must come before the first load, because the scenes name this class.
  lk::register_class<GrowthLever>("GrowthLever");
  const Sized sizes[3] = {{kBaseRooms, make_scene(kBaseRooms)},
                          {kBaseRooms * 10, make_scene(kBaseRooms * 10)},
                          {kBaseRooms * 20, make_scene(kBaseRooms * 20)}};
  std::vector<double> load10, load20, frame10, frame20, base_load, base_frame;
  for (int r = 0; r < rounds; ++r) {
    // The base scene is loaded on both sides of the 10x load and the two times averaged, so a slow
    // drift of the machine weighs less on the ratio.
    const double l1 = load_ms(sizes[0]), l10 = load_ms(sizes[1]), l1b = load_ms(sizes[0]), l20 = load_ms(sizes[2]);
    const double base = (l1 + l1b) / 2;
    // Divided by the growth as well: a base of 4 ms and a 10x load of 44 ms give 44 / 4 / 10 =
    // 1.1.
    load10.push_back(l10 / base / 10);
    load20.push_back(l20 / base / 20);
    base_load.push_back(base);
  }
  {
    // All three scenes stay alive through the rounds, so frames can alternate between them without
    // loading again.
    Running a(sizes[0]), b(sizes[1]), c(sizes[2]);
    for (int r = 0; r < rounds; ++r) {
      const double f1 = a.frames_ms(200), f10 = b.frames_ms(200), f1b = a.frames_ms(200), f20 = c.frames_ms(200);
      const double base = (f1 + f1b) / 2;
      // Not divided by the growth, since the same single room is shown: 0.06 ms over 0.05 ms gives
      // 1.2, a fifth more for the hidden rooms.
      frame10.push_back(f10 / base);
      frame20.push_back(f20 / base);
      base_frame.push_back(base);
    }
  }
  std::printf("base scene (%d rooms, %d nodes): load %.2f ms, frame %.1f us (medians)\n", kBaseRooms,
              kBaseRooms * (kPerRoom + 1) + 1, lk::bench::spread(base_load).median,
              lk::bench::spread(base_frame).median * 1e3);
  // The median over the rounds may be at most 1.25. A missed goal shows only in the printed table;
  // the exit code stays 0.
  lk::bench::record_goal({"scene load 10x, per node", "load of the base scene, per node", "x", load10, 1.25, true});
  lk::bench::record_goal({"scene load 20x, per node", "load of the base scene, per node", "x", load20, 1.25, true});
  lk::bench::record_goal({"frame, 10x scene, one room shown", "frame of the base scene", "x", frame10, 1.25, true});
  lk::bench::record_goal({"frame, 20x scene, one room shown", "frame of the base scene", "x", frame20, 1.25, true});
  lk::bench::print_goal_rows();
  return 0;
}
