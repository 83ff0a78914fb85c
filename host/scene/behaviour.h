// Behaviour: a script attached to a scene node. The host calls, in this order over a node's life:
//   on_create        once, when the node is first active in the hierarchy
//   on_activate      every time the node becomes active in the hierarchy
//   on_first_frame   once, before the first on_frame after the first activation
//   on_frame         every frame while active
//   on_deactivate    every time the node stops being active in the hierarchy
//   on_destroy       once, when the node or the behaviour is destroyed (only if created)
// Pointer events reach the behaviours of a node with an enabled collider; the release goes to
// the node that got the press wherever the pointer is; if that node was deactivated or destroyed
// in between, on_cancel is delivered instead (or nothing, when destroyed).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "host/math.h"
#include "host/scene/handle.h"
#include "host/scene/node.h"

namespace lk {

struct ClassInfo;
class Scene;

// Inline (one table for the program): every BehaviourRef lookup goes through it.
inline SlotTable<Behaviour>& behaviour_slots() {
  static SlotTable<Behaviour> slots;
  return slots;
}

// A class's identity without run-time type information (the web build is compiled without it):
// the address of one variable per class.
using TypeTag = const void*;
template <class T>
inline char kTypeTagOf = 0;  // not const: never merged with another class's
template <class T>
TypeTag type_tag() {
  return &kTypeTagOf<T>;
}

struct PointerEvent {
  Vec2 screen;  // pixels, origin top-left
  Vec2 world;   // canvas units, origin centre, y up
};

class Behaviour {
 public:
  Behaviour();
  Behaviour(const Behaviour& other);  // copies fields, not lifecycle state (template copies)
  Behaviour& operator=(const Behaviour&) = delete;
  virtual ~Behaviour();

  virtual void on_create() {}
  virtual void on_activate() {}
  virtual void on_first_frame() {}
  virtual void on_frame() {}
  virtual void on_deactivate() {}
  virtual void on_destroy() {}

  virtual void on_press(const PointerEvent&) {}
  virtual void on_drag(const PointerEvent&) {}
  virtual void on_release(const PointerEvent&) {}
  virtual void on_cancel() {}
  virtual void on_enter(const PointerEvent&) {}
  virtual void on_leave(const PointerEvent&) {}
  virtual void on_trigger_enter(SceneNode& /*other*/) {}
  virtual void on_trigger_leave(SceneNode& /*other*/) {}
  // True while the press this node took carries something to be dropped elsewhere (an item
  // taken out of its box): keyboard play then keeps the pointer down until a target is chosen.
  virtual bool holds_pointer() const { return false; }

  SceneNode& node() const { return *node_; }
  SceneNode* node_ptr() const { return node_; }
  Scene& scene() const;
  Handle handle() const { return handle_; }
  const ClassInfo* class_info() const { return class_info_; }
  // The class the behaviour was made as (SceneNode::add, or the registry's create and clone).
  TypeTag type_tag() const { return type_tag_; }
  const std::string& class_name() const;
  bool is_active() const { return node_ && node_->active_in_hierarchy(); }
  bool created() const { return created_; }
  bool destroyed() const { return destroyed_; }

  // Delta time of this frame, scaled by the clock's time scale.
  float delta_time() const;
  float time() const;

 private:
  friend class SceneNode;
  friend class Scene;
  friend struct ClassInfo;
  SceneNode* node_ = nullptr;
  Handle handle_;
  const ClassInfo* class_info_ = nullptr;
  TypeTag type_tag_ = nullptr;
  bool created_ = false;
  bool activated_ = false;  // last delivered state (activated vs deactivated)
  bool first_frame_done_ = false;
  bool first_frame_queued_ = false;
  bool destroyed_ = false;
};

// A reference to a behaviour that survives its destruction as null.
template <class T>
struct BehaviourRef {
  Handle h;
  BehaviourRef() = default;
  BehaviourRef(T* b) : h(b ? b->handle() : Handle{}) {}  // NOLINT: implicit on purpose
  T* get() const { return static_cast<T*>(behaviour_slots().get(h)); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
};

// `b` as a T when it was made as exactly that class, else null.
template <class T>
T* behaviour_as(Behaviour* b) {
  if constexpr (std::is_same_v<T, Behaviour>)
    return b;
  else
    return b && b->type_tag() == type_tag<T>() ? static_cast<T*>(b) : nullptr;
}

template <class T>
T* SceneNode::get() const {
  for (auto& b : behaviours_)
    if (T* t = behaviour_as<T>(b.get()); t && !b->destroyed()) return t;
  return nullptr;
}

template <class T>
T& SceneNode::add() {
  if (T* t = get<T>()) return *t;
  auto b = std::make_unique<T>();
  b->type_tag_ = type_tag<T>();
  return static_cast<T&>(add_behaviour(std::move(b)));
}

}  // namespace lk
