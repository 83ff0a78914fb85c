// A behaviour that records its lifecycle and pointer events into a shared journal.
#pragma once

#include <string>
#include <vector>

#include "host/scene/registry.h"
#include "host/scene/scene.h"

namespace lk::test {

// The static inside an inline function is one object for the whole program, so every test source
// that includes this header writes to the same list.
inline std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

class Recorder : public Behaviour {
 public:
  std::string label = "r";
  int ticks = 0;
  void on_create() override { note("create"); }
  void on_activate() override { note("activate"); }
  void on_first_frame() override { note("first"); }
  void on_frame() override {
    // Counted even when log_frames is off, so a test can check updates without journal entries.
    ++ticks;
    if (log_frames) note("frame");
  }
  void on_deactivate() override { note("deactivate"); }
  void on_destroy() override { note("destroy"); }
  void on_press(const PointerEvent&) override { note("press"); }
  // Drags are only counted and leave no journal entry; a test that needs them reads the counter.
  void on_drag(const PointerEvent&) override { ++drags; }
  void on_release(const PointerEvent&) override { note("release"); }
  void on_cancel() override { note("cancel"); }
  void on_enter(const PointerEvent&) override { note("enter"); }
  void on_leave(const PointerEvent&) override { note("leave"); }
  void on_trigger_enter(SceneNode& o) override { note("tenter " + o.name()); }
  void on_trigger_leave(SceneNode& o) override { note("tleave " + o.name()); }
  void tick_op() {
    note("op@" + std::to_string(scene().clock().time));
    ++op_calls;
  }
  void other_op() { note("other"); }
  void with_args(int a, std::string s) { note("args " + std::to_string(a) + " " + s); }

  static void bind(Binder<Recorder>& b) {
    b.field("label", &Recorder::label);
    b.op("tick_op", &Recorder::tick_op);
    b.op("other_op", &Recorder::other_op);
    b.op("with_args", &Recorder::with_args);
  }
  bool log_frames = false;
  int drags = 0;
  int op_calls = 0;

 private:
  void note(const std::string& what) { journal().push_back(label + ":" + what); }
};

inline void register_recorder() { register_class<Recorder>("Recorder"); }

// The label is set after add() returns, so anything noted during add() would carry the default
// "r". On a node that already has a Recorder this renames the existing one, since add() returns
// it.
inline Recorder& add_recorder(SceneNode& n, std::string label) {
  register_recorder();
  auto& r = n.add<Recorder>();
  r.label = std::move(label);
  return r;
}

}  // namespace lk::test
