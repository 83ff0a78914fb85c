// Reaching a behaviour by its registered class name. Only for the classes that tests replace with
// recording stand-ins registered under the same name (the ad service "EMP_Script", the number
// lock "NumberLock", the inventory bar "box_add", the pop-up carousel "swipe"): a typed lookup
// would miss the stand-in. Every other call between game classes is a plain C++ call with
// explicit arguments.
#pragma once

#include <string_view>

#include "host/scene/behaviour.h"
#include "host/scene/node.h"

namespace lk {

// The behaviour registered as `class_name` on `n` (null when `n` or the behaviour is missing).
Behaviour* behaviour_named(const SceneNode* n, std::string_view class_name);
inline Behaviour* behaviour_named(const NodeRef& r, std::string_view class_name) {
  return behaviour_named(r.get(), class_name);
}

// Calls a no-argument operation of `target` by its registered name; logs a warning naming
// `caller` and returns false when the behaviour is absent or has no such operation.
bool call_by_name(Behaviour* target, std::string_view op, std::string_view caller);

}  // namespace lk
