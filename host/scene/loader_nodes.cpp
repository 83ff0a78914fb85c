// Node keys and behaviours, then the passes that need the whole tree (pictures, names,
// animation targets, references, bindings).
#include "host/scene/loader_impl.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"

namespace lk::loader_detail {

namespace {

// Builds the path from the node up, stopping before the root, whose own name is left out: node
// "door" under "hall" under the root gives "hall/door". The root itself, and null, give "/".
std::string display_path(const SceneNode* n) {
  std::string path;
  for (; n && n->parent(); n = n->parent()) path = path.empty() ? n->name() : n->name() + "/" + path;
  return path.empty() ? "/" : path;
}

template <class Map>
std::vector<std::string> keys_of(const Map& m) {
  std::vector<std::string> out;
  for (const auto& [k, v] : m) out.push_back(k);
  return out;
}

// True when a list below `v` holds a repeat (the node's own children left out).
bool has_repeat(const json& v, bool top) {
  if (v.is_object()) {
    // `top` holds for the first level only, so a key named "children" deeper inside a component or
    // behaviour is still searched.
    for (const auto& [key, x] : v.items())
      if (!(top && key == "children") && has_repeat(x, false)) return true;
  } else if (v.is_array()) {
    // A repeat counts only as an object element of a list; an object with a "repeat" key directly
    // under another key is searched but does not count by itself.
    for (const auto& x : v)
      if ((x.is_object() && x.contains("repeat")) || has_repeat(x, false)) return true;
  }
  return false;
}

}  // namespace

// Drives one load in a fixed order: the game section, the prescan, the root node with everything
// below it, then finish_tree() for what needs the complete tree. Problems are gathered in errors_
// instead of ending the load at the first one, and the result is ok only when none were gathered.
// The lists are moved into the result at the end, so a Loader serves for one run.
LoadResult Loader::run(const std::string& name, const std::string_view* text) {
  LoadResult res;
  std::string rel, why;
  if (scene_.started()) {
    // Behaviours would get their created calls before their references are resolved.
    error({name, ""}, "", "scenes are loaded before they start");
  } else if (!normalize_game_path(name, rel, why)) {
    error({name, ""}, "", "bad scene file path: " + why);
  } else {
    scene_.resources().base_dir = opt_.game_dir;
    const SourceFile* f = nullptr;
    if (text) {
      // Given text is stored under its normalized path, like a file that was opened. The pointer
      // to the map entry stays valid while further files are added, because std::map does not move
      // its elements.
      parse_into(files_[rel], rel, *text);
      f = &files_[rel];
    } else {
      f = open(rel);
      if (f->missing) error({rel, ""}, "", "cannot read the scene file (game folder \"" + opt_.game_dir + "\")");
    }
    if (f->ok) {
      // The root file is the first entry of the chain, and marking it as scanned goes with the
      // explicit prescan_file() call below.
      stack_.push_back(rel);
      scanned_.insert(rel);
      if (auto g = f->doc.find("game"); g != f->doc.end()) read_game(*g, rel, res.game);
      prescan_file(*f, rel, true, 0);
      if (const json* root = file_node(*f, rel, true)) {
        Resolved r;
        r.file = rel;
        // The root node exists already in the scene and is counted here.
        node_count_ = 1;
        if (resolve_entry(*root, {}, r, {rel, "/"})) fill_node(r, {}, scene_.root(), "", 0, true);
        // Drops what resolving the root entry added to the chain, leaving only the root file.
        stack_.resize(1);
      }
      // Runs even if the root could not be resolved or nodes had errors, so that one load reports
      // as many problems as it can.
      finish_tree();
    }
  }
  // Appended directly to the list instead of through error(). With 5 suppressed errors the last
  // entry reads "5 more errors are not shown".
  if (suppressed_) errors_.push_back({"", "", "", std::to_string(suppressed_) + " more errors are not shown", 0, 0});
  res.errors = std::move(errors_);
  res.ok = res.errors.empty();
  res.node_count = node_count_;
  res.files = std::move(read_);
  return res;
}

// Turns a resolved entry into a node: settles its name and path, expands its values where needed,
// reads the components and behaviours, then builds the children. Names of pictures, sounds and
// fonts and animation targets are only queued here, since finish_tree() checks them.
void Loader::fill_node(Resolved& r, const Env& env, SceneNode& node, const std::string& parent_path, int depth,
                       bool is_root) {
  // Until the name is known, the place is the parent's path, so errors about the name appear
  // there. `report` captures the place by reference and follows the change below.
  Place place{r.file, parent_path};
  auto report = [&](const std::string& key, const std::string& message) {
    PlaceSink(*this, place, &r.key_files).report(key, message);
  };
  // The default stays when "name" is absent, cannot be expanded or is not text.
  std::string name = r.default_name;
  if (auto it = r.node->find("name"); it != r.node->end()) {
    json x;
    if (!expand(*it, env, x, state_))
      report("name", state_.error), state_.error.clear();
    else if (!x.is_string())
      report("name", std::string("expected text, got ") + x.type_name());
    else
      name = x.get<std::string>();
  }
  // walk() splits paths at "/", so a name containing one could not be reached. The error does not
  // stop the node from being built.
  if (name.find('/') != std::string::npos) report("name", "a node name cannot contain \"/\"");
  // Children of the root have no prefix: "door" below "/" is "door", while "door" below "hall" is
  // "hall/door".
  place.node_path = is_root ? "/" : (parent_path.empty() || parent_path == "/" ? name : parent_path + "/" + name);
  node.set_name(name);

  // Everything but the children is expanded here; children are expanded one by one as they are
  // built, so that the templates they use see the repeat variables too. Outside repeats most
  // nodes need no expansion and are read in place.
  json expanded;
  // `expanded` is declared outside the block below because `keys` may point to it until the end of
  // the method.
  const json* keys = r.node;
  if (!env.empty() || has_repeat(*r.node, true)) {
    expanded = json::object();
    for (const auto& [key, raw] : r.node->items()) {
      // The name was expanded above, and the children are expanded later with their own variables.
      if (key == "children" || key == "name") continue;
      json x;
      if (!expand(raw, env, x, state_)) {
        report(key, state_.error);
        // Cleared so that the message is not carried into the next expansion. The failed key is
        // left out of `expanded`, and the remaining keys are still read.
        state_.error.clear();
        continue;
      }
      expanded[key] = std::move(x);
    }
    keys = &expanded;
  }
  const json& e = *keys;
  // The sink takes a copy of the place, so it must be made after the node's path is final.
  PlaceSink sink(*this, place, &r.key_files);
  // The place of a name checked once the tree is built.
  auto at = [&](std::string_view field) { return Place{r.file_of(field), place.node_path}; };
  ObjectReader k(e, sink, "");
  // The results of these two lookups are dropped: the name is already set, and the children are
  // built from the raw entry below.
  k.find("name");
  k.find("children");
  k.field("tag", node.tag);
  k.field("label", node.label);
  bool active = true;
  // Read here but applied as the last step, after the components and children are in place.
  // Without the key, set_active() is not called.
  const bool has_active = k.field("active", active);
  k.field("position", node.local_position);
  // A number sets only the z angle and leaves x and y as they are: 90 gives z = 90. A list must
  // have exactly three angles.
  if (const json* rot = k.find("rotation")) {
    if (rot->is_number())
      node.local_euler.z = rot->get<float>();
    else if (rot->is_array() && rot->size() == 3)
      k.field("rotation", node.local_euler);
    else
      k.error("rotation", "expected a z angle in degrees or [x, y, z] angles");
  }
  // A number scales all three axes: 2 gives (2, 2, 2). A list of two sets x and y, and z becomes
  // 1: [2, 3] gives (2, 3, 1).
  if (const json* sc = k.find("scale")) {
    const float s = sc->is_number() ? sc->get<float>() : 0;
    if (sc->is_number())
      node.local_scale = {s, s, s};
    else if (k.field("scale", node.local_scale) && sc->size() == 2)
      node.local_scale.z = 1;
  }
  if (const json* v = k.find("sprite")) {
    // The place is recorded now, while the key files are at hand. read_sprite() fills `how`, from
    // which finish_tree() learns whether size and pivot were given or should come from the
    // picture.
    PendingName pn{at("sprite.picture"), "sprite.picture", ResourceKind::Picture, "", &node, {}};
    Sprite& s = node.add_sprite();
    read_sprite(*v, s, pn.how, sink);
    pn.name = s.picture;
    if (!pn.name.empty()) names_.push_back(std::move(pn));
  }
  if (const json* v = k.find("mask")) read_mask(*v, node.add_mask(), sink);
  if (const json* v = k.find("collider")) read_collider(*v, node.add_collider(), sink);
  if (const json* v = k.find("text")) {
    Text& t = node.add_text();
    read_text(*v, t, sink);
    if (!t.font.empty()) names_.push_back({at("text.font"), "text.font", ResourceKind::Font, t.font, nullptr, {}});
  }
  if (const json* v = k.find("fill")) read_fill(*v, node.add_fill(), sink);
  if (const json* v = k.find("particles")) {
    ParticleEmitter& p = node.add_particles();
    read_particles(*v, p, sink);
    // The null sprite node keeps this picture from changing the size or pivot of a sprite on the
    // same node.
    if (!p.picture.empty())
      names_.push_back({at("particles.picture"), "particles.picture", ResourceKind::Picture, p.picture, nullptr, {}});
  }
  if (const json* v = k.find("audio")) {
    AudioSource& a = node.add_audio();
    read_audio(*v, a, sink);
    if (!a.clip.empty()) names_.push_back({at("audio.clip"), "audio.clip", ResourceKind::Sound, a.clip, nullptr, {}});
  }
  if (const json* v = k.find("animation")) {
    Animation& a = node.add_animation();
    read_animation(*v, a, sink);
    for (size_t c = 0; c < a.clips.size(); ++c)
      for (size_t t = 0; t < a.clips[c].tracks.size(); ++t)
        if (!a.clips[c].tracks[t].target.empty()) {
          // The indices count from 0: the second track of the first clip is
          // "animation.clips[0].tracks[1].target".
          std::string field = "animation.clips[" + std::to_string(c) + "].tracks[" + std::to_string(t) + "].target";
          // Braced initializers are evaluated left to right, so at(field) uses the text before it
          // is moved away.
          targets_.push_back({at(field), std::move(field), &node, a.clips[c].tracks[t].target});
        }
  }
  if (const json* v = k.find("behaviours")) read_behaviours(*v, node, place, r.key_files);
  k.finish();

  // Children left out of the merged entry come first. Both branches pass the unexpanded list along
  // with `env`, and the file that wrote "children", which can differ from the node's own.
  if (r.children)
    build_children(*r.children, env, node, r.file_of("children"), place.node_path, depth);
  else if (auto it = r.node->find("children"); it != r.node->end())
    build_children(*it, env, node, r.file_of("children"), place.node_path, depth);
  if (has_active) node.set_active(active);
}

// Accepts two forms. A list keeps its order and can name a class more than once; an object has the
// class names as keys. A bad entry is reported and skipped, and the others are still added.
void Loader::read_behaviours(const json& v, SceneNode& node, const Place& node_place, const KeyFiles& key_files) {
  // Used for errors about the list as a whole and its elements. The object form looks up the file
  // per class, because objects merge key by key.
  const Place place{key_files.file_of("behaviours", node_place.file), node_place.node_path};
  if (v.is_array()) {
    for (size_t i = 0; i < v.size(); ++i) {
      const json& el = v[i];
      const std::string label = "behaviours[" + std::to_string(i) + "]";
      // find() is called on objects only; for other elements the test below stops at its first
      // condition, before the iterators are compared.
      auto type = el.is_object() ? el.find("type") : el.end();
      if (!el.is_object() || type == el.end() || !type->is_string()) {
        error(place, label, "expected {\"type\": class name, fields...}");
        continue;
      }
      // Field errors are labelled by class, as in the object form, not by list index.
      add_behaviour(type->get<std::string>(), el, node, place, key_files, "behaviours." + type->get<std::string>());
    }
  } else if (v.is_object()) {
    for (const auto& [cls, fields] : v.items()) {
      // Null means a behaviour without fields: {"Door": null} adds the same as {"Door": {}}.
      if (!fields.is_object() && !fields.is_null()) {
        error({key_files.file_of("behaviours." + cls, node_place.file), node_place.node_path}, "behaviours." + cls,
              std::string("expected an object of fields, got ") + fields.type_name());
        continue;
      }
      add_behaviour(cls, fields.is_null() ? json::object() : fields, node, node_place, key_files, "behaviours." + cls);
    }
  } else {
    error(place, "behaviours", std::string("expected a list or an object of behaviours, got ") + v.type_name());
  }
}

// `place` names the node; each message names the file its field was written in.
void Loader::add_behaviour(const std::string& cls, const json& fields, SceneNode& node, const Place& place,
                           const KeyFiles& key_files, const std::string& label) {
  auto at = [&](const std::string& field) { return Place{key_files.file_of(field, place.file), place.node_path}; };
  const Registry& reg = Registry::instance();
  // An unknown class adds nothing to the node; the message offers the registered names.
  const ClassInfo* info = reg.find(cls);
  if (!info) {
    std::vector<std::string> names;
    for (const ClassInfo* c : reg.all()) names.push_back(c->name);
    error(at(label), label, "unknown behaviour class" + suggestion(cls, names) + "; registered: " + name_list(names));
    return;
  }
  std::unique_ptr<Behaviour> b = info->create();
  // finish_tree() matches bindings by this class info and passes over behaviours that have none.
  info->set_class_info(*b);
  for (const auto& [fname, value] : fields.items()) {
    // In the list form "type" holds the class name, so it is not looked up as a field.
    if (fname == "type") continue;
    const FieldInfo* f = info->field(fname);
    if (!f) {
      std::vector<std::string> names;
      for (const auto& fi : info->fields) names.push_back(fi.name);
      error(at(label + "." + fname), label + "." + fname,
            "unknown field of " + cls + suggestion(fname, names) + "; valid: " + name_list(names));
      continue;
    }
    std::string field = label + "." + fname;
    // The context has to outlive this call: references and bindings queued while reading keep a
    // pointer to it until finish_tree().
    FieldCtx& ctx = contexts_.emplace_back(*this, at(field), std::move(field), &node);
    f->read(*b, value, ctx);
  }
  // Hands ownership to the node. Moving the pointer does not move the behaviour, so its address
  // stays the same.
  node.add_behaviour(std::move(b));
}

// Follows a path and returns the node, or null with the reason in `why`. With `relative_only` it
// starts at the holder, and an empty path means the holder itself. Otherwise it starts at the
// scene root unless the path is "." or ".." or begins with "./" or "../". For a holder at
// "hall/door", "../lamp" is "hall/lamp", but "lamp" is a child of the root.
SceneNode* Loader::walk(SceneNode* holder, const std::string& path, bool relative_only, std::string& why) {
  SceneNode* cur = holder;
  std::string_view rest = path;
  if (!relative_only) {
    if (path.empty()) return why = "empty node path (write null for no node, \"/\" for the scene root)", nullptr;
    const bool relative = path == "." || path == ".." || path.rfind("./", 0) == 0 || path.rfind("../", 0) == 0;
    if (!relative) cur = &scene_.root();
    // For "/" nothing remains after this, the loop does not run and the root is returned.
    if (path[0] == '/') rest.remove_prefix(1);
  }
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view seg = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Empty segments are skipped, so "hall//door/" leads to the same node as "hall/door".
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      if (!cur->parent()) return why = "\"" + path + "\" climbs above the scene root", nullptr;
      cur = cur->parent();
      continue;
    }
    SceneNode* next = cur->find_child(seg);
    if (!next) {
      std::vector<std::string> names;
      for (const auto& c : cur->children()) names.push_back(c->name());
      why = "no node at \"" + path + "\": \"" + display_path(cur) + "\" has no child \"" + std::string(seg) + "\"" +
            suggestion(seg, names) + " (its children: " + name_list(names, 20) + ")";
      return nullptr;
    }
    cur = next;
  }
  return cur;
}

// Resolves what was queued during the build, when a path could still point to a node not yet
// built. References go before bindings, since a binding whose path fails relies on the reference
// having reported it.
void Loader::finish_tree() {
  Resources& res = scene_.resources();
  for (const PendingName& n : names_) {
    if (n.kind == ResourceKind::Picture) {
      const PictureInfo* p = res.picture(n.name);
      if (!p) {
        error(n.place, n.field,
              "unknown picture \"" + n.name + "\"" + suggestion(n.name, keys_of(res.pictures())) +
                  "; declared: " + name_list(keys_of(res.pictures()), 20));
        continue;
      }
      if (Sprite* s = n.sprite_node ? n.sprite_node->sprite() : nullptr) {
        // The picture supplies a size only if the sprite gave none and the pixel size is known;
        // the pivot is decided separately.
        if (!n.how.size_given && p->width > 0 && p->height > 0) s->size = p->unit_size();
        if (!n.how.pivot_given) s->pivot = p->pivot;
      }
    } else if (n.kind == ResourceKind::Sound ? !res.sound(n.name) : !res.font(n.name)) {
      const auto names = n.kind == ResourceKind::Sound ? keys_of(res.sounds()) : keys_of(res.fonts());
      error(n.place, n.field,
            std::string("unknown ") + (n.kind == ResourceKind::Sound ? "sound" : "font") + " \"" + n.name + "\"" +
                suggestion(n.name, names) + "; declared: " + name_list(names, 20));
    }
  }
  std::string why;
  // Only a check: the node found is not stored. Targets start at the node that holds the
  // animation.
  for (const PendingTarget& t : targets_)
    if (!walk(t.node, t.target, true, why)) error(t.place, t.field, why);
  for (PendingRef& r : refs_) {
    SceneNode* n = walk(r.ctx->holder, r.path, false, why);
    if (!n) r.ctx->error(why);
    // Called on failure too, with null, so the setter runs once for each queued reference.
    r.set(n);
  }
  for (const PendingBinding& b : bindings_) {
    SceneNode* n = walk(b.ctx->holder, b.path, false, why);
    if (!n) continue;  // reported with the reference
    std::vector<std::string> names;
    bool found = false;
    // One behaviour of the wanted class is enough; the names are gathered for the message.
    for (const auto& beh : n->behaviours()) {
      if (!beh->class_info()) continue;
      names.push_back(beh->class_info()->name);
      found = found || beh->class_info()->name == b.behaviour;
    }
    if (!found)
      b.ctx->error("node \"" + display_path(n) + "\" has no " + b.behaviour +
                   " behaviour (it has: " + name_list(names) + ")");
  }
}

}  // namespace lk::loader_detail
