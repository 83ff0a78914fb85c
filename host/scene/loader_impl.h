// The loader's working state, shared by loader.cpp (files, includes, templates, children),
// loader_nodes.cpp (node keys, behaviours, the passes after the tree is built) and
// loader_resources.cpp (resources, the game section).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/scene/loader.h"
#include "host/scene/loader_detail.h"

namespace lk {
class Scene;
}

namespace lk::loader_detail {

struct Place {
  std::string file;
  std::string node_path;
};

class Loader;

// Where the keys of a node merged from templates or an included file were written: the use or
// include site and each template or file it draws on, outermost first. A field belongs to the
// outermost layer whose value at the deepest part of its path the merge keeps (objects merge key
// by key, anything else replaces what the layers below give).
struct KeyFiles {
  struct Layer {
    const json* keys;
    std::string file;
  };
  std::vector<Layer> layers;
  // `field` is a path like "sprite.color" or "behaviours.Door.target"; `fallback` is taken when
  // no layer writes any part of it.
  const std::string& file_of(std::string_view field, const std::string& fallback) const;
};

// The context of one behaviour field: errors name its place; references resolve from `holder`.
class FieldCtx final : public FieldContext {
 public:
  FieldCtx(Loader& l, Place p, std::string f, SceneNode* h)
      : loader(l), place(std::move(p)), field(std::move(f)), holder(h) {}
  void error(const std::string& message) override;
  void resolve_node(const std::string& path, std::function<void(SceneNode*)> set) override;
  void check_binding(const std::string& node_path, const std::string& behaviour, const std::string& op) override;

  Loader& loader;
  Place place;
  std::string field;
  SceneNode* holder;
};

class Loader {
 public:
  Loader(Scene& scene, const LoadOptions& options);
  // Loads the root file `name` (relative to the game folder); its text is read unless given.
  LoadResult run(const std::string& name, const std::string_view* text);
  void error(const Place& place, const std::string& field, const std::string& message, int line = 0, int column = 0);

 private:
  friend class FieldCtx;
  struct SourceFile {
    bool ok = false, missing = false;
    json doc;
  };
  struct Template {
    json body;
    std::string file;
  };
  // A node entry after "use" and "include" are applied.
  struct Resolved {
    const json* node = nullptr;  // the raw entry, or `owned` once a template or file was merged
    json owned;
    // The children, when they come unchanged from the template or file (left out of `owned`
    // rather than copied); null: the node's own "children", if any.
    const json* children = nullptr;
    std::string file;  // the file of the template or included node it came from
    // So that messages and relative include paths follow the file a key was written in; empty
    // when the entry uses no template or file.
    KeyFiles key_files;
    std::string default_name;  // the template's name or the included file's stem
    int pushed = 0;            // entries it added to stack_
    const std::string& file_of(std::string_view field) const { return key_files.file_of(field, file); }
  };
  struct PendingRef {
    FieldCtx* ctx;
    std::string path;
    std::function<void(SceneNode*)> set;
  };
  struct PendingBinding {
    FieldCtx* ctx;
    std::string path, behaviour, op;
  };
  enum class ResourceKind { Picture, Sound, Font };
  struct PendingName {
    Place place;
    std::string field;
    ResourceKind kind;
    std::string name;
    SceneNode* sprite_node = nullptr;  // set for sprite pictures: size and pivot follow the picture
    SpriteRead how;
  };
  struct PendingTarget {
    Place place;
    std::string field;
    SceneNode* node;
    std::string target;
  };

  // loader.cpp
  bool read_file_text(const std::string& path, std::string& text);
  const SourceFile* open(const std::string& path);
  void parse_into(SourceFile& f, const std::string& path, std::string_view text);
  const json* file_node(const SourceFile& f, const std::string& path, bool is_root_file);
  void read_templates(const json& v, const std::string& file);
  void prescan_file(const SourceFile& f, const std::string& path, bool is_root_file, int depth);
  void prescan_node(const json& node, const std::string& file, int depth);
  std::string chain_text(const std::string& last) const;
  bool resolve_entry(const json& raw, const Env& env, Resolved& out, const Place& at);
  void take_source(const json& src, const json& over, Resolved& out);
  void build_child(const json& raw, const Env& env, SceneNode& parent, const std::string& file,
                   const std::string& parent_path, int depth);
  void build_children(const json& list, const Env& env, SceneNode& node, const std::string& file,
                      const std::string& path, int depth);
  void build_entry(const json& entry, const Env& env, SceneNode& node, const std::string& file, const std::string& path,
                   int depth, int nesting);

  // loader_resources.cpp
  void read_game(const json& v, const std::string& file, GameInfo& game);
  void read_resources(const json& v, const std::string& file);

  // loader_nodes.cpp
  void fill_node(Resolved& r, const Env& env, SceneNode& node, const std::string& parent_path, int depth, bool is_root);
  void read_behaviours(const json& v, SceneNode& node, const Place& place, const KeyFiles& key_files);
  void add_behaviour(const std::string& cls, const json& fields, SceneNode& node, const Place& place,
                     const KeyFiles& key_files, const std::string& label);
  SceneNode* walk(SceneNode* holder, const std::string& path, bool relative_only, std::string& why);
  void finish_tree();

  Scene& scene_;
  LoadOptions opt_;
  ExpandState state_;
  std::vector<LoadError> errors_;
  size_t suppressed_ = 0;
  size_t node_count_ = 0;
  bool stopped_ = false;

  std::map<std::string, SourceFile> files_;
  std::vector<std::string> read_;   // the files read (not those given as text), in order
  std::set<std::string> declared_;  // files whose resources and templates were read
  std::set<std::string> scanned_;
  std::map<std::string, Template> templates_;
  std::vector<std::string> stack_;  // the include and template chain of the node being built

  std::deque<FieldCtx> contexts_;  // stable addresses: deferred setters keep pointers to them
  std::vector<PendingRef> refs_;
  std::vector<PendingBinding> bindings_;
  std::vector<PendingName> names_;
  std::vector<PendingTarget> targets_;
};

// An error sink that reports at a place.
class PlaceSink final : public ErrorSink {
 public:
  // `key_files` names the file each field was written in, when it differs from the place's.
  PlaceSink(Loader& l, Place p, const KeyFiles* key_files = nullptr)
      : loader_(l), place_(std::move(p)), key_files_(key_files) {}
  void report(const std::string& field, const std::string& message) override {
    if (key_files_) {
      const std::string& file = key_files_->file_of(field, place_.file);
      if (file != place_.file) return loader_.error({file, place_.node_path}, field, message);
    }
    loader_.error(place_, field, message);
  }

 private:
  Loader& loader_;
  Place place_;
  const KeyFiles* key_files_;
};

}  // namespace lk::loader_detail
