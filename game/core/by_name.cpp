/*
 * Looks up behaviours by class name and runs their operations through the registry, turning a
 * missing target or operation into a warning.
 */
#include "game/core/by_name.h"

#include <string>

#include "host/log.h"
#include "host/scene/registry.h"

namespace lk {

Behaviour* behaviour_named(const SceneNode* n, std::string_view class_name) {
  return n ? n->get_behaviour(class_name) : nullptr;
}

bool call_by_name(Behaviour* target, std::string_view op, std::string_view caller) {
  // Lets callers pass the result of behaviour_named straight in, null included.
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

}  // namespace lk
