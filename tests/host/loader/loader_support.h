// Behaviour classes and helpers for the scene loader tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/scene/loader.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"

namespace lk::test {

// Holds one field of each kind a button needs in the tests: an op binding, a node reference and a
// plain number. The strings given in bind, not the C++ member names, are what the binder receives
// as field names.
class LoaderButton : public Behaviour {
 public:
  OpBinding on_click;
  NodeRef target;
  int count = 0;
  static void bind(Binder<LoaderButton>& b) {
    b.field("on_click", &LoaderButton::on_click);
    b.field("target", &LoaderButton::target);
    b.field("count", &LoaderButton::count);
  }
};

// Covers the remaining field kinds, including a list of node references and a reference to another
// behaviour class, and offers two ops.
class LoaderDoor : public Behaviour {
 public:
  std::string label;
  float speed = 1;
  int val = 0;
  bool open = false;
  std::vector<NodeRef> cells;
  BehaviourRef<LoaderButton> button;
  // Counts calls of open_fun. It is not bound in bind, so it is no field of the class as the
  // binder sees it.
  int opened = 0;
  void open_fun() { ++opened; }
  // Does nothing; it is there as an op that takes an int, beside open_fun, which takes no
  // argument.
  void take(int) {}
  static void bind(Binder<LoaderDoor>& b) {
    b.field("label", &LoaderDoor::label);
    b.field("speed", &LoaderDoor::speed);
    b.field("val", &LoaderDoor::val);
    b.field("open", &LoaderDoor::open);
    b.field("cells", &LoaderDoor::cells);
    b.field("button", &LoaderDoor::button);
    b.op("open_fun", &LoaderDoor::open_fun);
    b.op("take", &LoaderDoor::take);
  }
};

// Runs on each load_files call, so a test that loads twice registers the same two names again.
inline void register_loader_classes() {
  register_class<LoaderButton>("LoaderButton");
  register_class<LoaderDoor>("LoaderDoor");
}

using Files = std::map<std::string, std::string>;

// Loads files["scene.json"] with every include read from `files`.
inline LoadResult load_files(Scene& scene, const Files& files, LoadOptions opt = {}) {
  register_loader_classes();
  // opt is this function's own copy, so the caller's options stay as they were. The reader holds
  // files by reference, so the map must outlive any use of it; a path not in the map returns false
  // and leaves text alone.
  opt.read_file = [&files](const std::string& path, std::string& text) {
    auto it = files.find(path);
    if (it == files.end()) return false;
    text = it->second;
    return true;
  };
  opt.read_picture_sizes = false;
  auto root = files.find("scene.json");
  // The root text is passed in directly and does not go through read_file. Without a "scene.json"
  // entry an empty text is loaded, so the outcome is the loader's and not a failure in this
  // helper.
  return load_scene_from_string(scene, root == files.end() ? "" : root->second, "scene.json", opt);
}

// A root file whose root node "Canvas" has the given children (JSON text of the list's items).
inline std::string scene_with(const std::string& children, const std::string& extra = "") {
  // extra goes in front of "root" and must not end in a comma, since one is added here: extra "x":
  // 1 gives {"x": 1,"root": {...}}. The caller's text is inserted unescaped.
  return "{" + extra + (extra.empty() ? "" : ",") + R"("root": {"name": "Canvas", "children": [)" + children + "]}}";
}

struct ExpectedError {
  std::string file, node, field, message;  // empty parts match anything; message is a substring
};

// One error has to match all the given parts; two errors that match half each don't count. With
// all parts empty, any error will do, but an empty error list still fails.
inline ::testing::AssertionResult has_error(const LoadResult& r, const ExpectedError& e) {
  for (const auto& err : r.errors) {
    if (!e.file.empty() && err.file != e.file) continue;
    if (!e.node.empty() && err.node_path != e.node) continue;
    if (!e.field.empty() && err.field != e.field) continue;
    // An empty expected message is found at position 0, so it matches without a test of its own.
    if (err.message.find(e.message) == std::string::npos) continue;
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no error with file \"" << e.file << "\", node \"" << e.node << "\", field \""
                                       << e.field << "\", message containing \"" << e.message
                                       << "\"; the errors were:\n"
                                       << r.error_text();
}

}  // namespace lk::test
