/*
 * Collects findings about a game's scene in one CheckReport, which callers can count, search or
 * print. check_game loads the scene and hands it to check_scene, or returns the load errors as the
 * report. check_scene builds one Checker and passes it to each group of rules in turn, so they all
 * add to the same list. The Checker's methods record a problem and carry on rather than stop, so
 * one run can show many problems at once.
 */
#include "game/tools/scene_check.h"

#include <algorithm>

#include "game/tools/scene_check_detail.h"
#include "host/scene/loader.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"

namespace lk {

bool CheckReport::ok() const { return errors() == 0; }

int CheckReport::errors() const {
  return int(std::count_if(issues.begin(), issues.end(), [](const CheckIssue& i) { return i.error; }));
}

// Notes are stored with error false as well, so they have to be left out here by their own flag.
int CheckReport::warnings() const {
  return int(std::count_if(issues.begin(), issues.end(), [](const CheckIssue& i) { return !i.error && !i.note; }));
}

// An issue for the game as a whole has an empty path and prints without one, while the root prints
// as "/: ".
std::string CheckReport::text() const {
  std::string out;
  for (const CheckIssue& i : issues) {
    out += i.error ? "error: " : i.note ? "note: " : "warning: ";
    if (!i.node_path.empty()) out += i.node_path + ": ";
    out += i.message + "\n";
  }
  return out;
}

// Both parts must occur in the same issue; an empty part matches every issue.
bool CheckReport::has(const std::string& path_part, const std::string& message_part) const {
  for (const CheckIssue& i : issues)
    if (i.node_path.find(path_part) != std::string::npos && i.message.find(message_part) != std::string::npos)
      return true;
  return false;
}

const std::vector<std::string>& game_sound_names() {
  static const std::vector<std::string> names{"Bg_snd",       "Bgmove_snd",   "Clk_snd",      "clk_snd",
                                              "Dooropen_snd", "Gameover_snd", "Objhit_snd",   "iobj_remove_snd",
                                              "move_btn_snd", "objtake_snd",  "wrong_clk_snd"};
  return names;
}

namespace check {

std::string path_of(const SceneNode& n) { return n.parent() ? n.path() : "/"; }

// A null node leaves the path empty, which marks a finding about the whole game.
void Checker::error(const SceneNode* n, std::string msg) {
  report.issues.push_back({true, n ? path_of(*n) : "", std::move(msg)});
}
void Checker::warn(const SceneNode* n, std::string msg) {
  report.issues.push_back({false, n ? path_of(*n) : "", std::move(msg)});
}
void Checker::note(const SceneNode* n, std::string msg) {
  report.issues.push_back({false, n ? path_of(*n) : "", std::move(msg), true});
}

// Reports under the path that was asked for, as there is no node to take one from. The result is
// null then, so callers must test it before use.
SceneNode* Checker::need(const std::string& path, const std::string& why) {
  SceneNode* n = scene.find(path);
  if (!n) report.issues.push_back({true, path, "missing node (" + why + ")"});
  return n;
}

// Gives null JSON when the behaviour has no class info, the class has no such field or the field
// has no writer, so check the type before reading a value.
nlohmann::json field(const Behaviour& b, std::string_view name) {
  const ClassInfo* ci = b.class_info();
  const FieldInfo* f = ci ? ci->field(name) : nullptr;
  return f && f->write ? f->write(b) : nlohmann::json();
}

std::vector<std::pair<SceneNode*, Behaviour*>> Checker::all(std::string_view cls) {
  std::vector<std::pair<SceneNode*, Behaviour*>> out;
  std::vector<SceneNode*> stack{&scene.root()};
  while (!stack.empty()) {
    SceneNode* n = stack.back();
    stack.pop_back();
    for (const auto& b : n->behaviours())
      if (b->class_info() && b->class_info()->name == cls) out.push_back({n, b.get()});
    // Children go on the stack last to first so that they come off first to last: a root with
    // children A and B is visited as root, A, everything below A, then B.
    for (size_t i = n->child_count(); i-- > 0;) stack.push_back(n->child(i));
  }
  return out;
}

void Checker::numbers(const SceneNode& n, const std::string& field_name, const std::string& text, bool allow_zero) {
  std::string_view t = trim_ascii(text);
  // Empty text or a lone "0" passes even when allow_zero is false. In a list zero is still tested:
  // "0,5" without allow_zero reports the 0.
  if (t.empty() || t == "0") return;
  for (std::string_view piece : split_text(t, ',')) {
    const IntParse p = parse_int(piece);
    if (!p.ok())
      error(&n, field_name + ": \"" + std::string(piece) + "\" is not a number (" + parse_error_text(p.error) + ")");
    else if (!Global::flag_index_ok(p.value) || (!allow_zero && p.value == 0))
      error(&n, field_name + ": flag number " + std::to_string(p.value) + " is outside " + (allow_zero ? "0" : "1") +
                    " ... 104");
  }
}

// The node needs both the exact name, such as "obj12", and an Object_Collect behaviour. Whether it
// is active plays no part.
bool Checker::collectable(int item) {
  const std::string name = "obj" + std::to_string(item);
  std::vector<SceneNode*> stack{&scene.root()};
  while (!stack.empty()) {
    SceneNode* n = stack.back();
    stack.pop_back();
    if (n->name() == name && n->get_behaviour("Object_Collect")) return true;
    for (std::size_t i = 0; i < n->child_count(); ++i) stack.push_back(n->child(i));
  }
  return false;
}

void Checker::uncollectable_removal(const SceneNode& n, const std::string& field_name, int item) {
  if (!collectable(item))
    error(&n, field_name + ": no object gives item " + std::to_string(item) + " (no \"obj" + std::to_string(item) +
                  "\"), so taking it out of the bar always fails");
}

void Checker::removals(const SceneNode& n, const std::string& field_name, const std::string& text) {
  numbers(n, field_name, text);
  std::string_view t = trim_ascii(text);
  if (t.empty() || t == "0") return;
  const std::vector<std::string_view> pieces = split_text(t, ',');
  // Only the first two entries must be obtainable items: in "12,0,7" 12 is looked up, 0 is skipped
  // and 7 is not reached. Bad or out-of-range entries are passed over because numbers() has
  // already reported them.
  for (size_t i = 0; i < pieces.size() && i < 2; ++i) {
    const IntParse p = parse_int(pieces[i]);
    if (p.ok() && p.value > 0 && Global::flag_index_ok(p.value)) uncollectable_removal(n, field_name, p.value);
  }
}

void Checker::conditions(const SceneNode& n, const std::string& field_name, const std::string& text) {
  std::string_view t = trim_ascii(text);
  if (t.empty() || t == "0") return;
  for (std::string_view term : split_text(t, ',')) {
    term = trim_ascii(term);
    // Splits a term into leading letters and the rest: "obj12" gives k = 3, the word "obj" and the
    // number 12. The cast is needed because isalpha is undefined for negative char values.
    size_t k = 0;
    while (k < term.size() && std::isalpha(static_cast<unsigned char>(term[k]))) ++k;
    const std::string_view word = term.substr(0, k);
    if (word != "obj" && word != "seen" && word != "code" && word != "door") {
      error(&n, field_name + ": term \"" + std::string(term) + "\" needs obj, seen, code or door (it never holds)");
      continue;
    }
    const IntParse p = parse_int(term.substr(k));
    if (!p.ok() || !Global::flag_index_ok(p.value))
      error(&n, field_name + ": term \"" + std::string(term) + "\" needs a number 0 ... 104 (it never holds)");
  }
}

// One enabled sprite with a picture or shape anywhere in the subtree is enough, so a node with no
// sprite of its own passes through a child.
bool has_picture(const SceneNode& n) {
  if (const Sprite* s = n.sprite(); s && s->enabled && (!s->picture.empty() || s->shape.kind != ShapeKind::None))
    return true;
  for (size_t i = 0; i < n.child_count(); ++i)
    if (has_picture(*n.child(i))) return true;
  return false;
}

// With prefix "Bg", "Bg12" gives 12; "Bg" alone or "Bgx" gives -1, meaning the name is not a
// numbered view.
int view_number(const SceneNode& n, const char* prefix) {
  const std::string& name = n.name();
  const size_t len = std::char_traits<char>::length(prefix);
  if (name.size() <= len || name.compare(0, len, prefix) != 0) return -1;
  const IntParse p = parse_int(std::string_view(name).substr(len));
  return p.ok() ? p.value : -1;
}

}  // namespace check

// The order of these calls is also the order of the findings in the report.
CheckReport check_scene(Scene& scene, const nlohmann::json& settings) {
  check::Checker c{scene, settings, {}};
  check::structure_rules(c);
  check::room_rules(c);
  check::inventory_rules(c);
  check::puzzle_rules(c);
  check::grid_rules(c);
  check::release_rules(c);
  check::swap_rules(c);
  check::banner_rules(c);
  check::text_rules(c);
  check::hints_rules(c);
  return c.report;
}

CheckReport check_game(const std::string& game_dir) {
  Scene scene;
  LoadOptions o;
  o.game_dir = game_dir;
  const LoadResult r = load_scene(scene, game_dir + "/scene.json", o);
  if (!r.ok) {
    // The rules are not run on a scene that failed to load; the report then holds just the load
    // errors.
    CheckReport rep;
    for (const LoadError& e : r.errors) rep.issues.push_back({true, e.node_path, e.to_string()});
    return rep;
  }
  return check_scene(scene, r.game.settings);
}

}  // namespace lk
