#include "game/rooms/room_helpers.h"

#include "game/core/Global.h"
#include "game/inventory/text_formats.h"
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

// The readers live with the text formats, so every area reads these texts the same way.
void apply_clue_list(std::string_view text, Global* g, std::string_view where) { text::apply_clue_list(text, g, where); }

bool condition_list_holds(std::string_view text, std::string_view where) {
  return text::condition_list_holds(text, where);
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
  return true;
}

bool play_animation(SceneNode* n) {
  if (!n || !n->animation() || !n->animation()->has_clips()) return false;
  return n->animation()->play();
}

}  // namespace lk::rooms
