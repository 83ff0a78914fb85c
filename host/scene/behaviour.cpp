/*
 * Keeps each behaviour registered in the shared slot table from construction to destruction, and
 * reads its class name and clock values through pointers that may still be null.
 */
#include "host/scene/behaviour.h"

#include "host/scene/registry.h"
#include "host/scene/scene.h"

namespace lk {

Behaviour::Behaviour() { handle_ = behaviour_slots().add(this); }

Behaviour::Behaviour(const Behaviour& other) : class_info_(other.class_info_) { handle_ = behaviour_slots().add(this); }

Behaviour::~Behaviour() { behaviour_slots().remove(handle_); }

// Requires a node that is in a scene; the clock readers below return 0 without one.
Scene& Behaviour::scene() const { return *node_->scene(); }

const std::string& Behaviour::class_name() const {
  static const std::string unregistered = "(unregistered behaviour)";
  return class_info_ ? class_info_->name : unregistered;
}

float Behaviour::delta_time() const { return node_ && node_->scene() ? node_->scene()->clock().delta : 0.f; }
float Behaviour::time() const { return node_ && node_->scene() ? float(node_->scene()->clock().time) : 0.f; }

}  // namespace lk
