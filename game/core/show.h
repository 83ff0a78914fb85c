// Showing and hiding scene nodes that may be missing: the one null-safe helper every area uses,
// so a node the scene lacks is skipped the same way everywhere.
#pragma once

#include <string_view>

#include "host/scene/node.h"

namespace lk {

class Scene;

// Shows or hides `n` when it exists.
void set_shown(SceneNode* n, bool on);
// Shows or hides the child `name` of `n` when it exists.
void set_child_shown(SceneNode& n, std::string_view name, bool on);
// Shows or hides the node at `path` (from the root) when it exists.
void set_path_shown(Scene& s, std::string_view path, bool on);
// True when `n` exists and is active itself.
bool shown(const SceneNode* n);
// The same for referenced nodes (null once the node is gone).
inline void set_shown(const NodeRef& r, bool on) { set_shown(r.get(), on); }
inline bool shown(const NodeRef& r) { return shown(r.get()); }
// Plays the animation of `n`, if it has one with clips; false otherwise.
bool play_animation(SceneNode* n);

}  // namespace lk
