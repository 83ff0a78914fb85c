/*
 * Helpers for scene nodes and for the text settings of behaviours: showing and hiding, clue and
 * condition lists, and operations called by name. Both list functions split their text at commas
 * and get flag indices from parse_flag_index; one then sets flags in Global's static arrays, the
 * other reads them. where() builds a place text from node path, class and field, the kind of text
 * the log lines start with.
 */
#include "game/rooms/room_helpers.h"

#include <cctype>

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "host/log.h"
#include "host/scene/registry.h"

namespace lk::rooms {

void set_shown(SceneNode* n, bool on) {
  if (n) n->set_active(on);
}

void set_child_shown(SceneNode& n, std::string_view name, bool on) { set_shown(n.find_child(name), on); }

bool shown(const SceneNode* n) { return n && n->active_self(); }

const char* bool_text(bool b) { return b ? "True" : "False"; }

bool parent_has_number_lock(const SceneNode& n) {
  return n.parent() && n.parent()->get_behaviour("NumberLock") != nullptr;
}

std::string where(const SceneNode& n, std::string_view cls, std::string_view field) {
  std::string w = n.path();
  w += ' ';
  w += cls;
  w += '.';
  w += field;
  return w;
}

// "3,7" sets seen_arr[3] and seen_arr[7] and saves after each. A piece without a valid index is
// skipped and the others still count. With a null g the flags are set but not saved.
void apply_clue_list(std::string_view text, Global* g, std::string_view where) {
  if (trim_ascii(text).empty()) return;
  for (std::string_view piece : split_text(text, ',')) {
    const std::optional<int> n = parse_flag_index(piece, where);
    if (!n) continue;
    Global::seen_arr[size_t(*n)] = true;
    if (g) g->SaveGame();
  }
}

namespace {

bool contains(std::string_view s, std::string_view k) { return s.find(k) != std::string_view::npos; }

// The term's number: its first run of digits, as a flag index.
std::optional<int> term_number(std::string_view term, std::string_view where) {
  // Only the first run of digits counts: "obj12_3" gives 12.
  size_t b = 0;
  while (b < term.size() && !std::isdigit(static_cast<unsigned char>(term[b]))) ++b;
  if (b == term.size()) {
    log_error(std::string(where) + ": condition \"" + std::string(term) + "\" has no number");
    return std::nullopt;
  }
  size_t e = b;
  while (e < term.size() && std::isdigit(static_cast<unsigned char>(term[e]))) ++e;
  return parse_flag_index(term.substr(b, e - b), where);
}

}  // namespace

bool condition_list_holds(std::string_view text, std::string_view where) {
  const std::vector<std::string_view> terms = split_text(text, ',');
  size_t count = 0;
  for (std::string_view term : terms) {
    if (trim_ascii(term).empty()) continue;  // an empty term never holds
    const bool obj = contains(term, "obj"), seen = contains(term, "seen"), code = contains(term, "code"),
               door = contains(term, "door");
    if (!obj && !seen && !code && !door) continue;
    const std::optional<int> n = term_number(term, where);
    if (!n) continue;
    const size_t i = size_t(*n);
    if ((obj && Global::obj_arr[i]) || (seen && Global::seen_arr[i]) || (code && Global::code_arr[i]))
      ++count;
    else if (door && Global::door_arr[i])
      ++count;
  }
  // Compared with the number of all terms, so a term that was skipped above makes the whole list
  // fail: "obj3,foo" reaches 1 of 2 at best. A term naming two kinds, such as "obj" and "seen",
  // needs one of the flags and still counts once. A split that yields no terms at all would hold,
  // 0 == 0.
  return count == terms.size();
}

bool call_op(Behaviour* target, std::string_view op, std::string_view caller) {
  if (!target) {
    log_warning(std::string(caller) + ": no receiver for " + std::string(op));
    return false;
  }
  if (!Registry::instance().call(*target, op)) {
    log_warning(std::string(caller) + ": " + target->class_name() + " has no operation " + std::string(op));
    return false;
  }
  // True says that the operation was found and called, not what it achieved.
  return true;
}

bool play_animation(SceneNode* n) {
  if (!n || !n->animation() || !n->animation()->has_clips()) return false;
  return n->animation()->play();
}

}  // namespace lk::rooms
