// Scene files through the scene loader: any bytes must give a result (never a crash, hang or
// leak), and a refused file must say why.
#include <cstddef>
#include <cstdint>
#include <string>

// The loader's sources are compiled into this target so that libFuzzer sees coverage inside
// them; the host library itself is built without the fuzzer's instrumentation.
#include "host/log.h"
#include "host/scene/loader.cpp"
#include "host/scene/loader_bindings.cpp"
#include "host/scene/loader_components.cpp"
#include "host/scene/loader_expand.cpp"
#include "host/scene/loader_nodes.cpp"
#include "host/scene/loader_resources.cpp"
#include "host/scene/loader_text.cpp"

namespace {

class FuzzDoor : public lk::Behaviour {
 public:
  int val = 0;
  float speed = 0;
  bool open = false;
  std::string id;
  lk::Vec3 where;
  lk::Color tint;
  std::vector<lk::NodeRef> cells;
  lk::NodeRef target;
  lk::BehaviourRef<FuzzDoor> other;
  lk::OpBinding on_click;
  int opened = 0;
  void open_fun() { ++opened; }
  void take(int) {}
  static void bind(lk::Binder<FuzzDoor>& b) {
    b.field("val", &FuzzDoor::val).field("speed", &FuzzDoor::speed).field("open", &FuzzDoor::open);
    b.field("id", &FuzzDoor::id).field("where", &FuzzDoor::where).field("tint", &FuzzDoor::tint);
    b.field("cells", &FuzzDoor::cells).field("target", &FuzzDoor::target).field("other", &FuzzDoor::other);
    b.field("on_click", &FuzzDoor::on_click);
    b.op("open_fun", &FuzzDoor::open_fun).op("take", &FuzzDoor::take);
  }
};

// Includes resolve in a small in-memory folder, so no input reaches the disk.
const char* const kRoom = R"({"templates": {"cell": {"sprite": {"color": "#ff0000"}}},
  "root": {"name": "room", "children": [{"name": "door", "behaviours": {"FuzzDoor": {"val": 1}}}]}})";

void call_bindings(lk::SceneNode& n) {
  for (const auto& b : n.behaviours())
    if (auto* d = dynamic_cast<FuzzDoor*>(b.get()); d && d->on_click.valid()) d->on_click.call();
  for (const auto& c : n.children()) call_bindings(*c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    lk::set_log_echo(false);
    lk::register_class<FuzzDoor>("FuzzDoor");
    return true;
  }();
  (void)ready;
  lk::Scene scene;
  lk::LoadOptions opt;
  opt.read_picture_sizes = false;
  opt.max_nodes = 4000;  // keeps each run fast; the limit is checked by the same code
  opt.read_file = [](const std::string& path, std::string& text) {
    if (path != "room.json" && path != "rooms/room.json") return false;
    text = kRoom;
    return true;
  };
  const lk::LoadResult r =
      lk::load_scene_from_string(scene, std::string_view(reinterpret_cast<const char*>(data), size), "scene.json", opt);
  if (!r.ok && r.errors.empty()) __builtin_trap();
  for (const auto& e : r.errors)
    if (e.message.empty()) __builtin_trap();
  if (r.ok) {
    call_bindings(scene.root());
    scene.start();
    scene.frame(1 / 60.f);
  }
  lk::clear_log();
  return 0;
}
