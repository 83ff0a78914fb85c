// SceneNode: a named node of the 2D scene tree with an ordered list of children, a local
// transform, optional components and attached behaviours.
//
// Coordinates: 2D, y up. The root is the canvas (reference pixels, origin at the centre). The
// world transform is the product of the local transforms up the parent chain; z position and
// z scale are carried but do not take part in the 2D transform (a zero z scale is harmless).
// The y angle is drawn as horizontal foreshortening (x scale × cos y), for card turns.
// z angles are reported normalised to [0, 360).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/math.h"
#include "host/scene/components.h"
#include "host/scene/handle.h"

namespace lk {

class Behaviour;
class Scene;
class SceneNode;

// Inline (one table for the program): every NodeRef lookup goes through it.
inline SlotTable<SceneNode>& node_slots() {
  static SlotTable<SceneNode> slots;
  return slots;
}
// Whether the behaviour's class overrides on_frame (unregistered classes count as doing so).
bool runs_frames(const Behaviour& b);

// A reference to a node that survives its destruction as null.
struct NodeRef {
  Handle h;
  NodeRef() = default;
  NodeRef(SceneNode* n);  // NOLINT: implicit from a node pointer on purpose
  SceneNode* get() const { return node_slots().get(h); }
  SceneNode* operator->() const { return get(); }
  SceneNode& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const NodeRef& o) const { return h == o.h; }
};

class SceneNode {
 public:
  explicit SceneNode(std::string name = {});
  ~SceneNode();
  SceneNode(const SceneNode&) = delete;
  SceneNode& operator=(const SceneNode&) = delete;

  // --- identity
  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  std::string tag;
  std::string label;  // what keyboard focus and screen readers call it; empty: from the name
  Handle handle() const { return handle_; }
  Scene* scene() const { return scene_; }

  // --- activity. set_active delivers activated/deactivated calls to the subtree at once.
  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool on);

  // --- tree
  SceneNode* parent() const { return parent_; }
  size_t child_count() const { return children_.size(); }
  SceneNode* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  const std::vector<std::unique_ptr<SceneNode>>& children() const { return children_; }
  SceneNode* root();
  int sibling_index() const;
  void set_sibling_index(int index);
  // Adds a new child at the end (or at `index`); it inherits activity from its new parent.
  SceneNode& add_child(std::string name, int index = -1);
  SceneNode& adopt(std::unique_ptr<SceneNode> child, int index = -1);
  // Moves this node under `new_parent` (keeping the world position when asked).
  void set_parent(SceneNode* new_parent, bool keep_world_position = false);
  bool is_descendant_of(const SceneNode* ancestor) const;
  // Slash-separated child names from this node; finds inactive nodes; "" is this node; ".." is the parent.
  SceneNode* find(std::string_view path);
  SceneNode* find_child(std::string_view name) const;
  // Path from the root (root excluded), e.g. "inventory/left_arw".
  std::string path() const;
  // Depth-first index of the last walk (draw order tie-break).
  uint32_t tree_order() const { return tree_order_; }
  bool pending_destroy() const { return pending_destroy_; }
  // Kinds of per-frame work in this subtree (the node included): the frame's walks skip subtrees
  // without the kind they look for. Kept a superset (a removal leaves its bit until the scene
  // renumbers the tree), so a walk never skips something it would have found.
  // kWalkBehaviour: a behaviour whose class has an on_frame of its own.
  enum WalkKind : uint8_t { kWalkCollider = 1, kWalkBehaviour = 2, kWalkAnimation = 4, kWalkParticles = 8 };
  bool subtree_has(WalkKind k) const { return (walk_kinds_ & k) != 0; }

  // --- transform
  Vec3 local_position{0, 0, 0};
  Vec3 local_scale{1, 1, 1};
  Vec3 local_euler{0, 0, 0};  // degrees; x unused, y foreshortening, z rotation

  float z_rotation() const { return normalize_degrees(local_euler.z); }
  void set_z_rotation(float deg) { local_euler.z = deg; }
  Affine2 local_transform() const;
  Affine2 world_transform() const;
  Vec3 world_position() const;
  void set_world_position(Vec3 p);
  float world_z_rotation() const;         // [0, 360)
  Vec2 world_scale() const;               // lossy for skewed chains; fine for the game's trees
  Vec2 world_to_local(Vec2 world) const;  // into this node's own space
  Vec2 local_to_world(Vec2 local) const;

  // --- components (get-or-add: adding a component the node has returns the existing one)
  Sprite* sprite() const { return sprite_.get(); }
  Sprite& add_sprite();
  SpriteMask* mask() const { return mask_.get(); }
  SpriteMask& add_mask();
  BoxCollider* collider() const { return collider_.get(); }
  BoxCollider& add_collider();
  Text* text() const { return text_.get(); }
  Text& add_text();
  FillImage* fill() const { return fill_.get(); }
  FillImage& add_fill();
  ParticleEmitter* particles() const { return particles_.get(); }
  ParticleEmitter& add_particles();
  AudioSource* audio() const { return audio_.get(); }
  AudioSource& add_audio();
  Animation* animation() const { return animation_.get(); }
  Animation& add_animation();
  void remove_collider();

  // Axis-aligned bounds of the sprite as drawn, in world units (null sprite: a point).
  Rect sprite_drawn_bounds() const;
  // Size of the sprite as drawn, measured in the parent's space (local size × local scale).
  Vec2 sprite_size_in_parent() const;

  // --- behaviours
  const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }
  template <class T>
  T* get() const;
  // Get-or-add of a behaviour class; a new one receives its created/activated calls at once when
  // the node is active, and its first frame in the next frame.
  template <class T>
  T& add();
  Behaviour& add_behaviour(std::unique_ptr<Behaviour> b);
  Behaviour* get_behaviour(std::string_view class_name) const;

 private:
  friend class Scene;
  friend class Behaviour;
  void attach_scene(Scene* s);
  void propagate_activity(bool parent_active);
  void deliver_created_activated();
  uint8_t own_walk_kinds() const;
  void mark_walk_kinds(uint8_t k);  // this node and its ancestors

  std::string name_;
  Handle handle_;
  Scene* scene_ = nullptr;
  SceneNode* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneNode>> children_;
  std::vector<std::unique_ptr<Behaviour>> behaviours_;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  bool pending_destroy_ = false;
  uint32_t tree_order_ = 0;
  uint8_t walk_kinds_ = 0;

  std::unique_ptr<Sprite> sprite_;
  std::unique_ptr<SpriteMask> mask_;
  std::unique_ptr<BoxCollider> collider_;
  std::unique_ptr<Text> text_;
  std::unique_ptr<FillImage> fill_;
  std::unique_ptr<ParticleEmitter> particles_;
  std::unique_ptr<AudioSource> audio_;
  std::unique_ptr<Animation> animation_;
};

}  // namespace lk
