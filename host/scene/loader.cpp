// The scene loader's driver: files, includes, templates and repeats of children.
#include "host/scene/loader.h"

#include <deque>
#include <iterator>
#include <map>
#include <set>

#include "host/io/file_read.h"
#include "host/scene/loader_detail.h"
#include "host/scene/loader_impl.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"

namespace lk {

using namespace loader_detail;

inline namespace scene_files {

// Empty parts are dropped together with their separators, and the position appears only when line
// is above 0. A full text looks like `ui/a.json:3:7: node "menu/ok": size: message`; an error with
// no known position starts `ui/a.json: `.
std::string LoadError::to_string() const {
  std::string s = file;
  if (line > 0) s += ":" + std::to_string(line) + ":" + std::to_string(column);
  if (!s.empty()) s += ": ";
  if (!node_path.empty()) s += "node \"" + node_path + "\": ";
  if (!field.empty()) s += field + ": ";
  return s + message;
}

std::string LoadResult::error_text() const {
  std::string s;
  for (const auto& e : errors) s += e.to_string() + "\n";
  return s;
}

}  // namespace scene_files

namespace loader_detail {

// Finds which file gave the value at a path such as "sprite.size", walking all layers one key at a
// time. If layer 0 has sprite {color} and layer 1 has sprite {size}, the first step picks layer 0
// and keeps both objects; the second finds size only in layer 1 and returns its file. The result
// refers into layers or to fallback, so it lasts no longer than they do.
const std::string& KeyFiles::file_of(std::string_view field, const std::string& fallback) const {
  if (layers.empty()) return fallback;
  // Each layer's value at the part of the path walked so far; null once it has no say there.
  const json* small[8];
  std::vector<const json*> big;
  const json** cur = small;
  // Up to eight layers fit the array on the stack; only a deeper merge pays for an allocation.
  if (layers.size() > std::size(small)) big.resize(layers.size()), cur = big.data();
  for (size_t i = 0; i < layers.size(); ++i) cur[i] = layers[i].keys;
  const std::string* best = &fallback;
  for (size_t pos = 0;;) {
    const size_t end = field.find_first_of(".[", pos);
    const std::string_view key = field.substr(pos, end == std::string_view::npos ? end : end - pos);
    for (size_t i = 0; i < layers.size(); ++i) {
      if (!cur[i]) continue;
      auto it = cur[i]->find(key);
      cur[i] = it == cur[i]->end() ? nullptr : &*it;
    }
    // As the merge goes: the outermost value is kept; when it is an object, the objects of the
    // layers below merge into it up to the first layer whose value is not an object.
    size_t first = layers.size();
    for (size_t i = 0; i < layers.size(); ++i) {
      if (!cur[i]) continue;
      if (first == layers.size()) {
        first = i;
      } else if (!cur[i]->is_object()) {
        // With an object, then a 5, then another object, the 5 has already replaced the lowest
        // object in the merge, so that one can no longer be the source of anything.
        for (size_t k = i; k < layers.size(); ++k) cur[k] = nullptr;
        break;
      }
    }
    // No layer has this key, so the answer is the file of the nearest enclosing value that was
    // found, or fallback when not even the first key matched.
    if (first == layers.size()) return *best;
    best = &layers[first].file;
    // Lists are replaced whole, so the list says where its elements came from.
    if (!cur[first]->is_object() || end == std::string_view::npos || field[end] == '[') return *best;
    pos = end + 1;
  }
}

void FieldCtx::error(const std::string& message) { loader.error(place, field, message); }
// Only queues the request; set is not called here. The entry is given a pointer to this context,
// which therefore has to stay alive and in place until the queue has been worked through.
void FieldCtx::resolve_node(const std::string& path, std::function<void(SceneNode*)> set) {
  loader.refs_.push_back({this, path, std::move(set)});
}
void FieldCtx::check_binding(const std::string& node_path, const std::string& behaviour, const std::string& op) {
  loader.bindings_.push_back({this, node_path, behaviour, op});
}

Loader::Loader(Scene& scene, const LoadOptions& options) : scene_(scene), opt_(options) {
  // One state_ serves the expansions of the whole load, and its budget scales with the node limit:
  // 1000 allowed nodes give 10000.
  state_.budget = opt_.max_nodes * 10;
}

// Reporting never stops the load by itself. Once max_errors are stored, further ones are only
// counted in suppressed_.
void Loader::error(const Place& place, const std::string& field, const std::string& message, int line, int column) {
  if (errors_.size() >= opt_.max_errors) {
    ++suppressed_;
    return;
  }
  errors_.push_back({place.file, place.node_path, field, message, line, column});
}

// The read_file callback gets the path relative to the game, without game_dir in front. A file
// over the limit counts as read, with filler one byte too long, so that parse_into reports its
// size instead of it passing for a missing file.
bool Loader::read_file_text(const std::string& path, std::string& text) {
  if (opt_.read_file) {
    if (!opt_.read_file(path, text)) return false;
    return true;
  }
  ReadResult r = lk::read_file(join_path(opt_.game_dir, path), opt_.max_file_bytes);
  if (r.status == ReadStatus::TooLarge) {
    text.assign(opt_.max_file_bytes + 1, ' ');  // reported as too large by the caller
    return true;
  }
  if (!r.ok()) return false;
  text = std::move(r.bytes);
  return true;
}

// Each path is read and parsed at most once, and failures are remembered too, so a broken file
// included ten times gives its parse error once. Callers keep pointers into the stored document,
// so entries must stay in place while the tree is built.
const Loader::SourceFile* Loader::open(const std::string& path) {
  auto it = files_.find(path);
  if (it != files_.end()) return &it->second;
  SourceFile& f = files_[path];
  std::string text;
  if (!read_file_text(path, text)) {
    f.missing = true;
    return &f;
  }
  read_.push_back(path);
  parse_into(f, path, text);
  return &f;
}

// Sets ok only at the very end; each early return has reported its error and leaves the document
// unset, so callers test ok before using doc.
void Loader::parse_into(SourceFile& f, const std::string& path, std::string_view text) {
  if (text.size() > opt_.max_file_bytes) {
    error({path, ""}, "", "the file is larger than " + std::to_string(opt_.max_file_bytes) + " bytes");
    return;
  }
  ParsedText parsed = parse_json_text(text, opt_.max_json_depth);
  if (!parsed.ok) {
    error({path, ""}, "", parsed.message, parsed.line, parsed.column);
    return;
  }
  // Duplicate keys are reported but do not reject the file; loading goes on so that later errors
  // show up in the same run.
  for (const DuplicateKey& d : parsed.duplicate_keys) {
    int line = 0, column = 0;
    line_column(text, d.offset, line, column);
    error({path, ""}, d.key, "the key is written twice in one object", line, column);
  }
  if (!parsed.value.is_object()) {
    error({path, ""}, "", std::string("a scene file holds an object, not ") + parsed.value.type_name());
    return;
  }
  f.ok = true;
  f.doc = std::move(parsed.value);
}

// A scene file is either a node, or {"root": node} with "resources" and "templates" beside it.
const json* Loader::file_node(const SourceFile& f, const std::string& path, bool is_root_file) {
  const json& doc = f.doc;
  if (!is_root_file && !doc.contains("root")) return &doc;
  // The same file comes through here from the prescan and again from every include. Its top-level
  // keys are checked and its sections read the first time only, otherwise each error would repeat.
  // The null for a missing "root" is likewise silent from the second call on.
  const bool first = declared_.insert(path).second;
  if (first) {
    static const std::vector<std::string> root_keys = {"game", "resources", "templates", "root"};
    static const std::vector<std::string> piece_keys = {"resources", "templates", "root"};
    const auto& valid = is_root_file ? root_keys : piece_keys;
    for (const auto& [key, v] : doc.items()) {
      bool ok = false;
      for (const auto& k : valid) ok = ok || k == key;
      if (ok) continue;
      if (key == "game")
        error({path, ""}, key, "only the root file has a \"game\" section");
      else
        error({path, ""}, key,
              "unknown key at the top of a scene file" + suggestion(key, valid) + "; valid: " + name_list(valid));
    }
    if (auto it = doc.find("resources"); it != doc.end()) read_resources(*it, path);
    if (auto it = doc.find("templates"); it != doc.end()) read_templates(*it, path);
  }
  auto it = doc.find("root");
  if (it == doc.end()) {
    if (first) error({path, ""}, "root", "the scene file has no \"root\" node");
    return nullptr;
  }
  return &*it;
}

// Repeating a template with an equal body is accepted. With a different body the first declaration
// stays in force. The declaring file is stored along with the body because relative includes
// inside it are resolved from there.
void Loader::read_templates(const json& v, const std::string& file) {
  if (!v.is_object()) return error({file, ""}, "templates", "expected an object of named nodes");
  for (const auto& [name, body] : v.items()) {
    auto it = templates_.find(name);
    if (it == templates_.end()) {
      templates_.emplace(name, Template{body, file});
    } else if (it->second.body != body) {
      error({file, ""}, "templates." + name, "a different template of this name is declared in " + it->second.file);
    }
  }
}

// Loads the files included with a fixed path ahead of building, so that their templates and
// resources can be used anywhere in the tree, not only after the include. Paths with repeat
// variables are loaded when the tree is built.
void Loader::prescan_file(const SourceFile& f, const std::string& path, bool is_root_file, int depth) {
  // file_node comes first because it also declares the file's templates and resources; the walk
  // after it only looks for further includes.
  const json* node = file_node(f, path, is_root_file);
  if (node) prescan_node(*node, path, depth + 1);
  // Without "root" the whole document is the node, so a "templates" key in it is not a section to
  // scan.
  if (!f.doc.contains("root")) return;
  if (auto t = f.doc.find("templates"); t != f.doc.end() && t->is_object())
    for (const auto& [name, body] : t->items()) prescan_node(body, path, depth + 1);
}

// Says nothing about nodes that are not objects, too much depth, bad paths or missing files:
// build_child and resolve_entry report those, with the place of use, when the tree is built.
void Loader::prescan_node(const json& node, const std::string& file, int depth) {
  if (!node.is_object() || depth > opt_.max_tree_depth) return;
  if (auto it = node.find("include"); it != node.end() && it->is_string()) {
    const std::string& inc = it->get_ref<const std::string&>();
    std::string path, why;
    // The insert into scanned_ comes last, so only usable paths are recorded. It also ends include
    // cycles here, since a file already scanned is not entered again.
    if (inc.find_first_of("{}") == std::string::npos &&
        normalize_game_path(join_path(parent_dir(file), inc), path, why) && scanned_.insert(path).second) {
      const SourceFile* f = open(path);
      if (f->ok) prescan_file(*f, path, false, depth);
    }
  }
  auto children = node.find("children");
  if (children == node.end() || !children->is_array()) return;
  for (const auto& el : *children) {
    // A repeat's body may itself be a repeat (rows of columns); the node is at the bottom.
    const json* entry = &el;
    while (entry->is_object() && entry->contains("repeat")) {
      auto body = entry->find("node");
      if (body == entry->end()) break;
      entry = &*body;
    }
    prescan_node(*entry, file, depth + 1);
  }
}

std::string Loader::chain_text(const std::string& last) const {
  std::string s;
  for (const auto& e : stack_) s += e + " -> ";
  return s + last;
}

// Starts the merge of a template body or included node with the keys of the use site. The
// children, usually most of it, are not copied when the merge cannot change them: the use site
// gives none, and the source names no further template or file (whose merge would need them).
void Loader::take_source(const json& src, const json& over, Resolved& out) {
  // Cleared because one Resolved goes through several steps. When set below, it points into src,
  // so the template body or file document must outlive the Resolved.
  out.children = nullptr;
  const auto kids = src.is_object() ? src.find("children") : src.end();
  // A source without children, or one that is not an object, leaves kids at the end and is simply
  // copied whole.
  if (kids == src.end() || over.contains("children") || src.contains("use") || src.contains("include")) {
    out.owned = src;
    return;
  }
  out.owned = json::object();
  for (auto it = src.begin(); it != src.end(); ++it)
    if (it != kids) out.owned[it.key()] = *it;
  out.children = &*kids;
}

// Follows "use" and "include" until the node has neither, each time laying the keys gathered so
// far over the new source. {"use": "button", "x": 5} with a button of {"x": 1, "w": 9} gives {"x":
// 5, "w": 9}. On failure, names may already be on stack_; out.pushed tells build_child how many to
// remove.
bool Loader::resolve_entry(const json& raw, const Env& env, Resolved& out, const Place& at) {
  out.node = &raw;
  for (int step = 0;; ++step) {
    const json& cur = *out.node;
    if (!cur.is_object()) {
      error(at, "", std::string("a node is an object, not ") + cur.type_name());
      return false;
    }
    const auto use = cur.find("use");
    const auto inc = cur.find("include");
    if (use == cur.end() && inc == cur.end()) return true;
    if (use != cur.end() && inc != cur.end()) {
      error(at, "use", "a node takes either \"use\" or \"include\", not both");
      return false;
    }
    const bool is_use = use != cur.end();
    const char* key = is_use ? "use" : "include";
    json ref;
    if (!expand(is_use ? *use : *inc, env, ref, state_) || !ref.is_string()) {
      // An empty state_.error means the expansion worked but did not give text. It is cleared
      // afterwards so that a later failure does not show this message.
      error(at, key, state_.error.empty() ? std::string("expected text, got ") + ref.type_name() : state_.error);
      state_.error.clear();
      return false;
    }
    // Copied out before the merge: from the second step on, the next statement moves from
    // out.owned, which cur, use and inc refer into, so none of them may be read after it.
    const std::string name = ref.get<std::string>();
    // The entry's own keys override what the template or file gives; the raw entry is copied, an
    // earlier merge result is reused.
    json over = out.node == &out.owned ? std::move(out.owned) : cur;
    // Left in, the reference would be merged back over its own source and followed again. A "use"
    // or "include" that belongs to the source survives and drives the next step.
    over.erase(key);
    // The entry itself is layer 0 and each source followed is appended, giving the outermost-first
    // order that file_of relies on.
    if (step == 0) out.key_files.layers.push_back({&raw, out.file});
    if (is_use) {
      auto t = templates_.find(name);
      if (t == templates_.end()) {
        std::vector<std::string> names;
        for (const auto& [n, tpl] : templates_) names.push_back(n);
        error(at, "use",
              "unknown template \"" + name + "\"" + suggestion(name, names) + "; declared: " + name_list(names));
        return false;
      }
      // Files and templates share stack_; the prefix keeps a template from being mistaken for a
      // file of the same name.
      const std::string entry = "template \"" + name + "\"";
      for (const auto& e : stack_)
        if (e == entry) return error(at, "use", "template cycle: " + chain_text(entry)), false;
      stack_.push_back(entry);
      ++out.pushed;
      take_source(t->second.body, over, out);
      // From here on relative includes are resolved from the file that declared the template, not
      // from the one using it.
      out.file = t->second.file;
      out.key_files.layers.push_back({&t->second.body, out.file});
    } else {
      std::string path, why;
      if (!normalize_game_path(join_path(parent_dir(out.file), name), path, why)) {
        error(at, "include", "bad path \"" + name + "\": " + why);
        return false;
      }
      for (const auto& e : stack_)
        if (e == path) return error(at, "include", "include cycle: " + chain_text(path)), false;
      const SourceFile* f = open(path);
      if (f->missing)
        return error(at, "include", "cannot read \"" + path + "\" (included by " + chain_text(path) + ")"), false;
      if (!f->ok) return false;  // its parse error is reported already
      const json* node = file_node(*f, path, false);
      if (!node) return false;
      stack_.push_back(path);
      ++out.pushed;
      take_source(*node, over, out);
      out.file = path;
      out.key_files.layers.push_back({node, out.file});
    }
    // The first reference wins: an entry using "close", whose body uses "button", gets the default
    // name "close".
    if (out.default_name.empty()) out.default_name = is_use ? name : file_stem(name);
    out.node = &out.owned;
    deep_merge(out.owned, over);
    // Cycles are caught above; this bounds long chains without a repeated name, refusing the 66th
    // link of a single entry.
    if (step > 64) return error(at, key, "templates and includes nest too deeply"), false;
  }
}

void Loader::build_child(const json& raw, const Env& env, SceneNode& parent, const std::string& file,
                         const std::string& parent_path, int depth) {
  if (stopped_) return;
  const Place at{file, parent_path};
  if (depth > opt_.max_tree_depth)
    return error(at, "children", "nodes nest deeper than " + std::to_string(opt_.max_tree_depth) + " levels");
  // Checked before adding, so the limit itself can be reached but not passed. stopped_ makes the
  // remaining calls return at once, which keeps this to one error.
  if (node_count_ >= opt_.max_nodes) {
    stopped_ = true;
    return error(at, "children", "the scene has more than " + std::to_string(opt_.max_nodes) + " nodes");
  }
  Resolved r;
  r.file = file;
  // Resolved before add_child, so an entry that fails leaves no empty node in the scene.
  const bool ok = resolve_entry(raw, env, r, at);
  if (ok) {
    SceneNode& child = parent.add_child("");
    ++node_count_;
    fill_node(r, env, child, parent_path, depth, false);
  }
  // Runs on failure too, as resolve_entry may have pushed names before giving up. It has to follow
  // fill_node: the names must still be on the stack while the node is filled for cycles through
  // its contents to be found.
  stack_.resize(stack_.size() - size_t(r.pushed));
}

void Loader::build_children(const json& list, const Env& env, SceneNode& node, const std::string& file,
                            const std::string& path, int depth) {
  if (!list.is_array())
    return error({file, path}, "children", std::string("expected a list of nodes, got ") + list.type_name());
  for (const auto& entry : list) build_entry(entry, env, node, file, path, depth, 0);
}

// A child entry is a node or a repeat, whose "node" may itself be a repeat (a grid of rows and
// columns); all of them become siblings.
void Loader::build_entry(const json& entry, const Env& env, SceneNode& node, const std::string& file,
                         const std::string& path, int depth, int nesting) {
  // Only a real node adds to depth. Repeats inside repeats are counted by nesting instead, as they
  // add siblings and no tree level.
  if (!entry.is_object() || !entry.contains("repeat")) return build_child(entry, env, node, file, path, depth + 1);
  const Place place{file, path};
  if (nesting > 16) return error(place, "children.repeat", "repeats nest too deeply");
  json repeat_json;
  RepeatSpec rep;
  if (!expand(entry["repeat"], env, repeat_json, state_) ||
      !parse_repeat(repeat_json, rep, state_.error, (long long)opt_.max_nodes)) {
    error(place, "children.repeat", state_.error);
    state_.error.clear();
    return;
  }
  const json* body = nullptr;
  bool bad = false;
  // Goes through all keys before giving up, so several wrong ones are reported together.
  for (const auto& [key, v] : entry.items()) {
    if (key == "node")
      body = &v;
    else if (key == "value")
      bad = true,
      error(place, "children.repeat", "a repeat of children takes \"node\" (\"value\" is for lists of values)");
    else if (key != "repeat")
      bad = true, error(place, "children." + key, "unknown key next to \"repeat\" (valid: repeat, node)");
  }
  if (bad) return;
  if (!body) return error(place, "children.repeat", "a repeat of children needs \"node\"");
  Env inner = env;
  const size_t base = inner.size();
  for (long long k = 0; k < rep.count && !stopped_; ++k) {
    // Drops the variables bound by the previous round but keeps those of enclosing repeats.
    // Without it the environment would grow each round and still hold old values. A repeat of 3
    // inside a repeat of 2 calls build_child 6 times, all with the same parent.
    inner.resize(base);
    rep.bind(size_t(k), inner);
    build_entry(*body, inner, node, file, path, depth, nesting + 1);
  }
}

}  // namespace loader_detail

inline namespace scene_files {

LoadResult load_scene(Scene& scene, const std::string& root_file, const LoadOptions& options) {
  LoadOptions opt = options;
  while (opt.game_dir.size() > 1 && opt.game_dir.back() == '/') opt.game_dir.pop_back();
  std::string name = root_file;
  if (opt.game_dir.empty()) {
    opt.game_dir = parent_dir(root_file);
    // With no game_dir given, "games/a/main.json" splits into the directory "games/a" and the name
    // "main.json"; the extra 1 skips the slash.
    name = root_file.substr(opt.game_dir.empty() ? 0 : opt.game_dir.size() + 1);
  } else if (root_file.size() > opt.game_dir.size() && root_file.compare(0, opt.game_dir.size(), opt.game_dir) == 0 &&
             root_file[opt.game_dir.size()] == '/') {
    // Makes the name relative to game_dir: "games/a/ui/main.json" under "games/a" becomes
    // "ui/main.json". The slash test in the condition keeps "games/ab/main.json" from matching.
    name = root_file.substr(opt.game_dir.size() + 1);
  }
  Loader loader(scene, opt);
  return loader.run(name, nullptr);
}

// virtual_path takes the place of the file name that load_scene works out. The options go through
// unchanged: game_dir is neither derived from the path nor stripped of trailing slashes.
LoadResult load_scene_from_string(Scene& scene, std::string_view json, const std::string& virtual_path,
                                  const LoadOptions& options) {
  Loader loader(scene, options);
  return loader.run(virtual_path, &json);
}

}  // namespace scene_files
}  // namespace lk
