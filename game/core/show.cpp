/*
 * Shows, hides and animates scene nodes; lookups by name or path pass their result, found or not,
 * to set_shown, whose one null check covers them.
 */
#include "game/core/show.h"

#include "host/scene/scene.h"

namespace lk {

void set_shown(SceneNode* n, bool on) {
  if (n) n->set_active(on);
}

void set_child_shown(SceneNode& n, std::string_view name, bool on) { set_shown(n.find_child(name), on); }

void set_path_shown(Scene& s, std::string_view path, bool on) { set_shown(s.find(path), on); }

bool shown(const SceneNode* n) { return n && n->active_self(); }

bool play_animation(SceneNode* n) {
  if (!n || !n->animation() || !n->animation()->has_clips()) return false;
  // With clips present, the result is whatever play() reports.
  return n->animation()->play();
}

}  // namespace lk
