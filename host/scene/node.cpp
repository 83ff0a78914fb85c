/*
 * Keeps a tree of scene nodes in which a parent owns its children, behaviours and components,
 * while outside code can hold handles that go through one shared slot table. Activity flows down:
 * set_active and adopt lead to propagate_activity, which caches the result in the node and calls
 * the behaviours when it changes. Walk-kind bits flow up, from a node to its ancestors. Edits to
 * the tree raise change flags on the scene, if there is one. World transforms are not cached but
 * multiplied up the parent chain on request. Behaviour callbacks run inside these edits, so state
 * is written before a call and read again after it.
 */
#include "host/scene/node.h"

#include <algorithm>
#include <cassert>

#include "host/scene/behaviour.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"
#include "host/time/animation.h"

namespace lk {

NodeRef::NodeRef(SceneNode* n) : h(n ? n->handle() : Handle{}) {}

// The slot table holds this node's address, so a node must stay where it was built; reparenting
// moves the owning pointer, not the node.
SceneNode::SceneNode(std::string name) : name_(std::move(name)) { handle_ = node_slots().add(this); }

SceneNode::~SceneNode() {
  // Children first, so handles to the subtree are dead before this node's.
  children_.clear();
  // Behaviours go while the handle still resolves and the components still exist, since members
  // are destroyed only after this body.
  behaviours_.clear();
  node_slots().remove(handle_);
}

// --- activity -------------------------------------------------------------------------------

void SceneNode::set_active(bool on) {
  if (active_self_ == on) return;
  active_self_ = on;
  // A node without a parent takes its activity from the scene. Before the scene has started, or
  // with no scene, this is false, so only the node's own flag changes and no calls go out.
  const bool parent_active = parent_ ? parent_->active_in_hierarchy_ : (scene_ && scene_->started());
  propagate_activity(parent_active);
}

// Walks the subtree in pre-order and delivers created/activated or deactivated calls to every node
// whose hierarchy activity changes. Behaviours may change the tree from inside the calls, so the
// child list is indexed afresh at every step.
void SceneNode::propagate_activity(bool parent_active) {
  const bool now = parent_active && active_self_ && !pending_destroy_;
  // Children derive their activity from this node's, so an unchanged node ends the walk for its
  // whole subtree. A child switched off by itself stays false when its parent is shown, and
  // nothing below it is visited.
  if (now == active_in_hierarchy_) return;
  // Stored before any callback, so that a set_active made from inside one compares against the new
  // state.
  active_in_hierarchy_ = now;
  if (scene_) scene_->colliders_changed_ = scene_->updates_changed_ = true;
  if (now) {
    // Animation and particles start before the behaviours hear of the activation.
    if (animation_ && animation_->play_on_activate) on_node_activated_animation(*this);
    if (particles_ && particles_->play_on_activate) particles_->play();
    deliver_created_activated();
  } else {
    for (size_t i = 0; i < behaviours_.size(); ++i) {
      // A callback above may have shown the node again: the rest stay activated.
      if (active_in_hierarchy_) break;
      Behaviour* b = behaviours_[i].get();
      if (b->activated_ && !b->destroyed_) {
        // Cleared before the call, so a nested walk started by on_deactivate does not deliver it
        // twice.
        b->activated_ = false;
        b->on_deactivate();
      }
    }
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    // A callback above may have deactivated this node again; children follow the current state.
    children_[i]->propagate_activity(active_in_hierarchy_);
  }
}

void SceneNode::deliver_created_activated() {
  // Indexed because on_create and on_activate may append behaviours. One added to the active node
  // has already had its calls in add_behaviour, and its flags make this loop pass over it.
  for (size_t i = 0; i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i].get();
    if (b->destroyed_ || !active_in_hierarchy_) continue;
    // created_ is not reset on deactivation: on_create runs once, on_activate at each later
    // showing.
    if (!b->created_) {
      b->created_ = true;
      b->on_create();
    }
    // Activity is tested again because on_create may have hidden the node.
    if (!b->activated_ && active_in_hierarchy_) {
      b->activated_ = true;
      b->on_activate();
      if (!b->first_frame_done_ && scene_) scene_->queue_first_frame(*b);
    }
  }
}

bool runs_frames(const Behaviour& b) { return !b.class_info() || b.class_info()->runs_frames; }

uint8_t SceneNode::own_walk_kinds() const {
  bool frames = false;
  for (const auto& b : behaviours_) frames = frames || runs_frames(*b);
  // Bits add up: a node with a collider and particles but no frame behaviour or animation gives 1
  // | 8 = 9.
  return uint8_t((collider_ ? kWalkCollider : 0) | (frames ? kWalkBehaviour : 0) | (animation_ ? kWalkAnimation : 0) |
                 (particles_ ? kWalkParticles : 0));
}

void SceneNode::mark_walk_kinds(uint8_t k) {
  // A parent's kinds include its children's, so the climb stops where the bits are set already.
  for (SceneNode* n = this; n && (n->walk_kinds_ & k) != k; n = n->parent_) n->walk_kinds_ |= k;
}

void SceneNode::attach_scene(Scene* s) {
  scene_ = s;
  for (auto& c : children_) c->attach_scene(s);
}

// --- tree -----------------------------------------------------------------------------------

SceneNode* SceneNode::root() {
  SceneNode* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

int SceneNode::sibling_index() const {
  if (!parent_) return 0;
  const auto& sib = parent_->children_;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return int(i);
  // Reached only if the parent's list does not hold this node; callers that use the result as an
  // index rely on it being there.
  return -1;
}

void SceneNode::set_sibling_index(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  const int from = sibling_index();
  if (index < 0) index = 0;
  if (index >= int(sib.size())) index = int(sib.size()) - 1;
  if (from == index) return;
  auto self = std::move(sib[size_t(from)]);
  sib.erase(sib.begin() + from);
  // The index is the final position, counted after the removal. Moving A to 2 in A B C D leaves B
  // C D, then gives B C A D.
  sib.insert(sib.begin() + index, std::move(self));
  if (scene_) scene_->tree_changed_ = scene_->colliders_changed_ = scene_->updates_changed_ = true;
}

SceneNode& SceneNode::add_child(std::string name, int index) {
  return adopt(std::make_unique<SceneNode>(std::move(name)), index);
}

SceneNode& SceneNode::adopt(std::unique_ptr<SceneNode> child, int index) {
  // Taken before the owning pointer is moved into the list, which leaves `child` null.
  SceneNode* c = child.get();
  c->parent_ = this;
  c->attach_scene(scene_);
  // The new subtree's bits must reach this node and its ancestors, or frame walks would skip the
  // work it brings.
  mark_walk_kinds(c->walk_kinds_);
  if (index < 0 || index > int(children_.size()))
    children_.push_back(std::move(child));
  else
    children_.insert(children_.begin() + index, std::move(child));
  if (scene_) scene_->tree_changed_ = scene_->colliders_changed_ = scene_->updates_changed_ = true;
  // A subtree built before the scene starts gets its calls from Scene::start().
  if (!scene_ || scene_->started()) c->propagate_activity(active_in_hierarchy_);
  return *c;
}

void SceneNode::set_parent(SceneNode* new_parent, bool keep_world_position) {
  // The root cannot be moved. A node counts as its own descendant, so this also refuses moving it
  // under itself, which would make a cycle.
  if (!parent_ || !new_parent || new_parent == parent_ || new_parent->is_descendant_of(this)) return;
  // Read while the old parent chain is still in place.
  const Vec3 world = world_position();
  auto& sib = parent_->children_;
  const int idx = sibling_index();
  // Holds the node alive between the two lists; erasing the slot without this would destroy the
  // subtree.
  std::unique_ptr<SceneNode> self = std::move(sib[size_t(idx)]);
  sib.erase(sib.begin() + idx);
  parent_ = nullptr;
  if (scene_) scene_->tree_changed_ = scene_->colliders_changed_ = scene_->updates_changed_ = true;
  new_parent->adopt(std::move(self));
  // Must follow adopt, because the conversion uses the new parent's transform. Only the position
  // is kept: rotation and scale now combine with the new ancestors.
  if (keep_world_position) set_world_position(world);
}

bool SceneNode::is_descendant_of(const SceneNode* ancestor) const {
  for (const SceneNode* n = this; n; n = n->parent_)
    if (n == ancestor) return true;
  return false;
}

SceneNode* SceneNode::find_child(std::string_view name) const {
  // The first one of the name that is not being destroyed, else the first one of the name: one pass.
  SceneNode* dying = nullptr;
  for (const auto& c : children_)
    if (c->name_ == name) {
      if (!c->pending_destroy_) return c.get();
      if (!dying) dying = c.get();
    }
  return dying;
}

SceneNode* SceneNode::find(std::string_view path) {
  SceneNode* n = this;
  // "a//b/../c" visits a, skips the empty part, enters b, returns to a and ends at c. A missing
  // child, or ".." at the root, makes n null and ends the search.
  while (!path.empty() && n) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (part.empty() || part == ".") {
      // skip "" (leading or doubled slashes) and "."
    } else if (part == "..") {
      n = n->parent_;
    } else {
      n = n->find_child(part);
    }
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return n;
}

std::string SceneNode::path() const {
  if (!parent_) return "";
  std::vector<const SceneNode*> chain;
  for (const SceneNode* n = this; n->parent_; n = n->parent_) chain.push_back(n);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += (*it)->name_;
  }
  return out;
}

// --- transform ------------------------------------------------------------------------------

Affine2 SceneNode::local_transform() const {
  // The factor turns degrees into radians. A y angle of 60 halves the drawn width; 180 gives -1, a
  // mirrored card.
  const float fy = local_euler.y == 0 ? 1.f : std::cos(local_euler.y * 0.017453292519943295f);
  return Affine2::trs(local_position.xy(), local_euler.z, {local_scale.x * fy, local_scale.y});
}

Affine2 SceneNode::world_transform() const {
  Affine2 m = local_transform();
  // Each ancestor multiplies from the left, so a point passes through this node's transform first
  // and the root's last.
  for (const SceneNode* p = parent_; p; p = p->parent_) m = p->local_transform() * m;
  return m;
}

Vec3 SceneNode::world_position() const {
  // A node's own rotation and scale do not move its origin, so the parent's transform is enough. z
  // is passed through, not summed.
  const Vec2 p = parent_ ? parent_->world_transform().apply(local_position.xy()) : local_position.xy();
  return {p.x, p.y, local_position.z};
}

void SceneNode::set_world_position(Vec3 p) {
  const Vec2 l = parent_ ? parent_->world_transform().inverse().apply(p.xy()) : p.xy();
  local_position = {l.x, l.y, p.z};
}

float SceneNode::world_z_rotation() const {
  float r = 0;
  for (const SceneNode* n = this; n; n = n->parent_) r += n->local_euler.z;
  // Adds the z angles only, so mirroring by negative scales is not reflected. 350 under 20 sums to
  // 370 and reports 10.
  return normalize_degrees(r);
}

Vec2 SceneNode::world_scale() const {
  const Affine2 m = world_transform();
  // Lengths of the transformed axes, so the sign of a mirrored scale is lost.
  return {std::sqrt(m.a * m.a + m.b * m.b), std::sqrt(m.c * m.c + m.d * m.d)};
}

Vec2 SceneNode::world_to_local(Vec2 world) const { return world_transform().inverse().apply(world); }
Vec2 SceneNode::local_to_world(Vec2 local) const { return world_transform().apply(local); }

Rect SceneNode::sprite_drawn_bounds() const {
  const Vec3 wp = world_position();
  if (!sprite_) return {wp.x, wp.y, 0, 0};
  const Rect r = sprite_->local_rect();
  const Affine2 m = world_transform();
  // All four corners are needed because rotation can make any of them the extreme: a 2 by 2 square
  // turned 45 degrees has bounds about 2.83 wide.
  const Vec2 c[4] = {m.apply({r.x, r.y}), m.apply({r.x + r.w, r.y}), m.apply({r.x, r.y + r.h}),
                     m.apply({r.x + r.w, r.y + r.h})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const Vec2& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 SceneNode::sprite_size_in_parent() const {
  if (!sprite_) return {0, 0};
  // Leaves out rotation and the y foreshortening. A width of 100 at x scale -0.5 gives 50.
  return {sprite_->size.x * std::fabs(local_scale.x), sprite_->size.y * std::fabs(local_scale.y)};
}

// --- components -----------------------------------------------------------------------------

template <class T>
static T& get_or_add(std::unique_ptr<T>& slot) {
  if (!slot) slot = std::make_unique<T>();
  return *slot;
}

Sprite& SceneNode::add_sprite() { return get_or_add(sprite_); }
SpriteMask& SceneNode::add_mask() { return get_or_add(mask_); }
BoxCollider& SceneNode::add_collider() {
  mark_walk_kinds(kWalkCollider);
  // Tested before get_or_add fills the slot; asking again for an existing collider raises no
  // change.
  if (scene_ && !collider_) scene_->colliders_changed_ = true;
  return get_or_add(collider_);
}

void SceneNode::remove_collider() {
  if (scene_ && collider_) scene_->colliders_changed_ = true;
  collider_.reset();
}
Text& SceneNode::add_text() { return get_or_add(text_); }
FillImage& SceneNode::add_fill() { return get_or_add(fill_); }
ParticleEmitter& SceneNode::add_particles() {
  mark_walk_kinds(kWalkParticles);
  return get_or_add(particles_);
}
AudioSource& SceneNode::add_audio() { return get_or_add(audio_); }
// Adding to an active node does not start playback here: play_on_activate is read when the node's
// activity next turns on.
Animation& SceneNode::add_animation() {
  mark_walk_kinds(kWalkAnimation);
  return get_or_add(animation_);
}

// --- behaviours -----------------------------------------------------------------------------

Behaviour& SceneNode::add_behaviour(std::unique_ptr<Behaviour> b) {
  Behaviour* raw = b.get();
  raw->node_ = this;
  // Must come before runs_frames, which treats a behaviour without class info as having frame
  // work.
  if (!raw->class_info_ && raw->type_tag_) raw->class_info_ = Registry::instance().find_type(raw->type_tag_);
  behaviours_.push_back(std::move(b));
  if (runs_frames(*raw)) {
    mark_walk_kinds(kWalkBehaviour);
    if (scene_) scene_->updates_changed_ = true;
  }
  // On an inactive node the calls wait until propagate_activity first turns it on.
  if (active_in_hierarchy_) {
    // Set before the call, so a nested activity change inside on_create does not create it again.
    raw->created_ = true;
    raw->on_create();
    if (!raw->destroyed_ && active_in_hierarchy_) {
      raw->activated_ = true;
      raw->on_activate();
      if (scene_) scene_->queue_first_frame(*raw);
    }
  }
  return *raw;
}

Behaviour* SceneNode::get_behaviour(std::string_view class_name) const {
  // Destroyed behaviours can still be in the list, so they are passed over; the first live match
  // wins.
  for (const auto& b : behaviours_)
    if (!b->destroyed_ && b->class_name() == class_name) return b.get();
  return nullptr;
}

}  // namespace lk
