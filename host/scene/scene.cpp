#include "host/scene/scene.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "host/log.h"
#include "host/render/particles.h"
#include "host/scene/reachable.h"
#include "host/scene/registry.h"
#include "host/time/animation.h"

namespace lk {

namespace {
std::mutex& posted_mutex() {
  static std::mutex m;
  return m;
}

// `inv`: the inverse of the node's world transform.
bool collider_contains(const BoxCollider& c, const Affine2& inv, Vec2 world) {
  if (inv.determinant() == 0) return false;  // zero scale: nothing to hit
  const Vec2 p = inv.apply(world) - c.offset;
  return std::fabs(p.x) <= std::fabs(c.size.x) * 0.5f && std::fabs(p.y) <= std::fabs(c.size.y) * 0.5f;
}

int own_sorting_order(const SceneNode& n, int inherited) {
  if (n.sprite()) return n.sprite()->sorting_order;
  if (n.text()) return n.text()->sorting_order;
  return inherited;
}
}  // namespace

// --- viewport -------------------------------------------------------------------------------

float Viewport::scale() const {
  if (width <= 0 || height <= 0) return 1;
  const float lw = std::log2(width / reference.x), lh = std::log2(height / reference.y);
  return std::exp2(lw + (lh - lw) * match);
}

Vec2 Viewport::screen_to_world(Vec2 s) const {
  const float k = scale();
  return {(s.x - width * 0.5f) / k, (height * 0.5f - s.y) / k};
}

Vec2 Viewport::world_to_screen(Vec2 w) const {
  const float k = scale();
  return {w.x * k + width * 0.5f, height * 0.5f - w.y * k};
}

// --- scene ----------------------------------------------------------------------------------

Scene::Scene(Platform* platform) : root_(std::make_unique<SceneNode>("Canvas")), platform_(platform) {
  root_->attach_scene(this);
}

Scene::~Scene() {
  // Behaviours are destroyed with their nodes; tweens and calls go first so nothing runs late.
  tweens_.clear();
  delayed_.clear();
  root_.reset();
}

void Scene::start() {
  if (started_) return;
  started_ = true;
  root_->propagate_activity(true);
}

void Scene::queue_first_frame(Behaviour& b) {
  if (b.first_frame_queued_ || b.first_frame_done_) return;
  b.first_frame_queued_ = true;
  first_frame_queue_.push_back(BehaviourRef<Behaviour>(&b));
}

void Scene::post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(posted_mutex());
  posted_.push_back(std::move(fn));
}

size_t Scene::behaviour_count() const {
  size_t n = 0;
  std::vector<const SceneNode*> stack{root_.get()};
  while (!stack.empty()) {
    const SceneNode* s = stack.back();
    stack.pop_back();
    n += s->behaviours().size();
    for (const auto& c : s->children()) stack.push_back(c.get());
  }
  return n;
}

void Scene::number_tree() {
  if (!tree_changed_) return;
  tree_changed_ = false;
  // Iterative pre-order walk: deep trees must not overflow the stack.
  std::vector<SceneNode*>& order = tree_nodes_;
  order.clear();
  std::vector<SceneNode*>& stack = scratch_nodes_;
  stack.clear();
  stack.push_back(root_.get());
  while (!stack.empty()) {
    SceneNode* n = stack.back();
    stack.pop_back();
    n->tree_order_ = uint32_t(order.size());
    order.push_back(n);
    for (size_t i = n->children_.size(); i-- > 0;) stack.push_back(n->children_[i].get());
  }
  // Exact walk kinds again (removals left theirs): children come after their parent in pre-order.
  for (size_t i = order.size(); i-- > 0;) {
    SceneNode* n = order[i];
    uint8_t k = n->own_walk_kinds();
    for (const auto& c : n->children_) k |= c->walk_kinds_;
    n->walk_kinds_ = k;
  }
}

void Scene::frame(float real_dt) {
  if (!started_) start();
  {
    std::vector<std::function<void()>> posted;
    {
      std::lock_guard<std::mutex> lock(posted_mutex());
      posted.swap(posted_);
    }
    for (auto& fn : posted) fn();
  }
  clock_.advance(!(real_dt > 0) ? 0 : real_dt);  // NaN too: it would stop the clock for good
  number_tree();
  if (input_filter_) input_filter_(*this);
  dispatch_input();
  run_first_frames();
  run_updates();
  update_animations(*root_, clock_.delta);
  update_particles(*this, clock_.delta);
  delayed_.run_due(clock_.time);
  tweens_.update(clock_.delta);
  update_triggers();
  flush_destroyed();
}

// --- input ----------------------------------------------------------------------------------

static_assert(offsetof(Vec3, y) == offsetof(Vec3, x) + sizeof(float) &&
                  offsetof(Vec3, z) == offsetof(Vec3, y) + sizeof(float),
              "transform_inputs reads two neighbouring floats of a Vec3 at once");

// The bits of position x y, angles y z and scale x y, two floats at a time: a sign of zero or a
// NaN counts as a change, so a reused world is always the one the product would give.
void Scene::transform_inputs(const SceneNode& n, uint64_t out[3]) {
  std::memcpy(&out[0], &n.local_position.x, sizeof(uint64_t));
  std::memcpy(&out[1], &n.local_euler.y, sizeof(uint64_t));
  std::memcpy(&out[2], &n.local_scale.x, sizeof(uint64_t));
}

void Scene::refresh_collider_paths() {
  if (!colliders_changed_) return;
  colliders_changed_ = false;
  collider_paths_.clear();
  struct Item {
    SceneNode* n;
    int32_t parent;
  };
  std::vector<Item> stack{{root_.get(), -1}};
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    SceneNode* n = item.n;
    if (!n->active_in_hierarchy_ || n->pending_destroy_) continue;
    const int32_t self = int32_t(collider_paths_.size());
    collider_paths_.push_back({n, n->collider_.get(), nullptr, item.parent, {}});
    for (auto& c : n->children_)
      if (c->active_in_hierarchy_ && c->subtree_has(SceneNode::kWalkCollider)) stack.push_back({c.get(), self});
  }
  // Every entry starts with the complement of its node's inputs, so that the first
  // compute_path_worlds finds them changed; the parent's flag is read through a pointer (a flag
  // that never changes for the root).
  static const bool kNoParentChange = false;
  for (PathEntry& e : collider_paths_) {
    e.parent_changed = e.parent < 0 ? &kNoParentChange : &collider_paths_[size_t(e.parent)].changed;
    transform_inputs(*e.n, e.inputs);
    for (uint64_t& w : e.inputs) w = ~w;
  }
}

void Scene::compute_path_worlds() {
  refresh_collider_paths();
  const size_t count = collider_paths_.size();
  path_worlds_.resize(count);
  path_inverses_.resize(count);
  // Plain pointers: the stores below cannot move the lists, so their bounds are read once.
  PathEntry* const paths = collider_paths_.data();
  Affine2* const worlds = path_worlds_.data();
  for (size_t i = 0; i < count; ++i) {
    PathEntry& e = paths[i];
    const SceneNode& n = *e.n;
    uint64_t inputs[3];
    transform_inputs(n, inputs);
    e.changed = *e.parent_changed || inputs[0] != e.inputs[0] || inputs[1] != e.inputs[1] || inputs[2] != e.inputs[2];
    if (!e.changed) continue;
    e.inputs[0] = inputs[0];
    e.inputs[1] = inputs[1];
    e.inputs[2] = inputs[2];
    e.inverse_ok = false;
    ++path_worlds_version_;
    worlds[i] = (e.parent < 0 ? Affine2{} : worlds[e.parent]) * n.local_transform();
  }
}

SceneNode* Scene::ray_test(Vec2 world, bool skip_triggers) {
  number_tree();
  compute_path_worlds();
  SceneNode* best = nullptr;
  int best_order = 0;
  uint32_t best_tree = 0;
  // Sorting orders are inherited down the tree; the picked node (highest order, then drawn
  // last) does not depend on the order of the list.
  const size_t count = collider_paths_.size();
  path_orders_.resize(count);
  int* const orders = path_orders_.data();
  PathEntry* const paths = collider_paths_.data();
  Affine2* const inverses = path_inverses_.data();
  for (size_t i = 0; i < count; ++i) {
    PathEntry& e = paths[i];
    SceneNode* n = e.n;
    const int so = own_sorting_order(*n, e.parent < 0 ? 0 : orders[e.parent]);
    orders[i] = so;
    const BoxCollider* c = e.collider;
    if (!c || !c->enabled || (skip_triggers && c->trigger)) continue;
    if (!e.inverse_ok) {
      inverses[i] = path_worlds_[i].inverse();
      e.inverse_ok = true;
    }
    if (collider_contains(*c, inverses[i], world)) {
      if (!best || so > best_order || (so == best_order && n->tree_order_ > best_tree)) {
        best = n;
        best_order = so;
        best_tree = n->tree_order_;
      }
    }
  }
  return best;
}

static void for_each_live_behaviour(SceneNode& n, std::vector<Behaviour*>& scratch,
                                    const std::function<void(Behaviour&)>& fn) {
  scratch.clear();
  for (auto& b : n.behaviours()) scratch.push_back(b.get());
  const Handle h = n.handle();
  for (Behaviour* b : scratch) {
    if (!node_slots().get(h)) return;  // the node went away inside a callback
    if (!b->destroyed()) fn(*b);
  }
}

void Scene::dispatch_input() {
  input_.begin_frame();
  std::vector<InputEvent> events = input_.take_events();
  std::vector<Behaviour*> scratch;
  for (const InputEvent& e : events) {
    const Vec2 world = viewport_.screen_to_world(e.screen);
    const bool pointer_event =
        e.kind == InputEvent::PointerMove || e.kind == InputEvent::PointerDown || e.kind == InputEvent::PointerUp;
    input_.apply(e, pointer_event ? world : input_.pointer_world());
    const PointerEvent pe{e.screen, world};
    if (e.kind == InputEvent::PointerDown) {
      // A press while another is held (a second pointer, or the keyboard's press with the mouse's)
      // ends the first with a cancel: its node would otherwise never hear its press end.
      if (SceneNode* held = pressed_.get()) {
        pressed_ = NodeRef();
        for_each_live_behaviour(*held, scratch, [&](Behaviour& b) { b.on_cancel(); });
      }
      SceneNode* hit = ray_test(world);
      pressed_ = NodeRef(hit);
      if (hit) for_each_live_behaviour(*hit, scratch, [&](Behaviour& b) { b.on_press(pe); });
    } else if (e.kind == InputEvent::PointerCancel) {
      if (SceneNode* p = pressed_.get()) {
        pressed_ = NodeRef();
        for_each_live_behaviour(*p, scratch, [&](Behaviour& b) { b.on_cancel(); });
      }
    } else if (e.kind == InputEvent::PointerUp) {
      SceneNode* p = pressed_.get();
      pressed_ = NodeRef();
      if (p) {
        if (p->active_in_hierarchy_)
          for_each_live_behaviour(*p, scratch, [&](Behaviour& b) { b.on_release(pe); });
        else
          for_each_live_behaviour(*p, scratch, [&](Behaviour& b) { b.on_cancel(); });
      }
    }
  }
  // Hover follows the pointer every frame (nodes move under a still pointer too).
  const PointerEvent now{input_.pointer_screen(), input_.pointer_world()};
  SceneNode* over = ray_test(input_.pointer_world());
  SceneNode* was = hovered_.get();
  if (over != was) {
    hovered_ = NodeRef(over);
    if (was && was->active_in_hierarchy_)
      for_each_live_behaviour(*was, scratch, [&](Behaviour& b) { b.on_leave(now); });
    if (over) for_each_live_behaviour(*over, scratch, [&](Behaviour& b) { b.on_enter(now); });
  }
  // Drag goes to the pressed node every frame while held; a pressed node that stopped being
  // active gets a cancel instead and the press ends.
  if (SceneNode* p = pressed_.get()) {
    if (!p->active_in_hierarchy_) {
      pressed_ = NodeRef();
      for_each_live_behaviour(*p, scratch, [&](Behaviour& b) { b.on_cancel(); });
    } else if (input_.primary_held()) {
      for_each_live_behaviour(*p, scratch, [&](Behaviour& b) { b.on_drag(now); });
    }
  }
}

// --- lifecycle ------------------------------------------------------------------------------

void Scene::run_first_frames() {
  // First frames may activate further nodes; their first frames run in this pass as well.
  for (size_t i = 0; i < first_frame_queue_.size(); ++i) {
    Behaviour* b = first_frame_queue_[i].get();
    if (!b) continue;
    b->first_frame_queued_ = false;
    if (b->destroyed_ || b->first_frame_done_) continue;
    if (!b->is_active()) continue;  // deactivated before its first frame: waits for the next activation
    b->first_frame_done_ = true;
    b->on_first_frame();
  }
  first_frame_queue_.clear();
}

void Scene::run_updates() {
  // The behaviours to update, in tree order, listed again only after a change of activity,
  // structure or behaviours (a destroyed or deactivated one is passed over when its turn comes).
  std::vector<Handle>& handles = update_handles_;
  if (updates_changed_) {
    updates_changed_ = false;
    handles.clear();
    std::vector<SceneNode*>& stack = scratch_nodes_;
    stack.clear();
    stack.push_back(root_.get());
    while (!stack.empty()) {
      SceneNode* n = stack.back();
      stack.pop_back();
      if (!n->active_in_hierarchy_) continue;
      for (auto& b : n->behaviours_)
        if (runs_frames(*b)) handles.push_back(b->handle());  // the others' on_frame does nothing
      for (size_t i = n->children_.size(); i-- > 0;)
        if (SceneNode* c = n->children_[i].get(); c->active_in_hierarchy_ && c->subtree_has(SceneNode::kWalkBehaviour))
          stack.push_back(c);
    }
  }
  // By index: the list is not rebuilt inside the loop (changes made by on_frame mark it stale for
  // the next frame).
  const SlotTable<Behaviour>& slots = behaviour_slots();
  for (size_t i = 0; i < handles.size(); ++i) {
    Behaviour* b = slots.get(handles[i]);
    if (!b || b->destroyed_ || !b->first_frame_done_ || !b->is_active()) continue;
    b->on_frame();
  }
}

// --- triggers -------------------------------------------------------------------------------

bool Scene::ColliderState::is(const BoxCollider* o) const {
  return c == o && std::memcmp(&values.size, &o->size, sizeof(Vec2)) == 0 &&
         std::memcmp(&values.offset, &o->offset, sizeof(Vec2)) == 0 && values.trigger == o->trigger &&
         values.enabled == o->enabled;
}

bool Scene::colliders_as_seen() const {
  size_t k = 0;
  for (const PathEntry& e : collider_paths_)
    if (const BoxCollider* c = e.collider) {
      if (k == trigger_seen_.size() || !trigger_seen_[k].is(c)) return false;
      ++k;
    }
  return k == trigger_seen_.size();
}

void Scene::collect_colliders(std::vector<SceneNode*>& out) {
  out.clear();
  collider_worlds_.clear();
  trigger_now_.clear();
  const size_t count = collider_paths_.size();
  for (size_t i = 0; i < count; ++i)
    if (const BoxCollider* c = collider_paths_[i].collider) {
      SceneNode* n = collider_paths_[i].n;
      trigger_now_.push_back({c, *c});
      if (!c->enabled) continue;
      out.push_back(n);
      collider_worlds_.push_back(path_worlds_[i]);
    }
}

void Scene::update_triggers() {
  compute_path_worlds();
  // The same list, worlds and collider settings as the last pass: compared in place, without
  // listing anything.
  if (path_worlds_version_ == trigger_seen_version_ && colliders_as_seen()) return;
  std::vector<SceneNode*>& cols = scratch_colliders_;
  collect_colliders(cols);
  trigger_seen_version_ = path_worlds_version_;
  trigger_seen_.swap(trigger_now_);
  std::vector<uint32_t>& triggers = scratch_triggers_;  // indices into cols, ascending
  triggers.clear();
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i]->collider_->trigger) triggers.push_back(uint32_t(i));
  std::vector<Contact>& now = contacts_now_;
  now.clear();
  if (!triggers.empty()) {
    std::vector<std::array<Vec2, 4>>& quads = scratch_quads_;
    quads.resize(cols.size());
    std::vector<Box>& boxes = scratch_boxes_;
    boxes.resize(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
      collider_corners(*cols[i]->collider_, collider_worlds_[i], quads[i].data());
      float x0 = quads[i][0].x, x1 = x0, y0 = quads[i][0].y, y1 = y0;
      for (int k = 1; k < 4; ++k) {
        x0 = std::min(x0, quads[i][k].x);
        x1 = std::max(x1, quads[i][k].x);
        y0 = std::min(y0, quads[i][k].y);
        y1 = std::max(y1, quads[i][k].y);
      }
      boxes[i] = {x0, y0, x1, y1};
    }
    auto test = [&](size_t i, size_t j) {
      // Bounding boxes first: most pairs are far apart.
      const Box &p = boxes[i], &q = boxes[j];
      if (p.x1 < q.x0 || q.x1 < p.x0 || p.y1 < q.y0 || q.y1 < p.y0) return;
      if (!quads_overlap(quads[i].data(), quads[j].data())) return;
      Handle a = cols[i]->handle(), b = cols[j]->handle();
      if (b.index < a.index) std::swap(a, b);
      now.push_back({a, b});
    };
    // Pairs (i < j) with at least one trigger, in the order of a full pair loop.
    for (size_t i = 0; i < cols.size(); ++i) {
      if (cols[i]->collider_->trigger) {
        for (size_t j = i + 1; j < cols.size(); ++j) test(i, j);
      } else {
        for (auto t = std::upper_bound(triggers.begin(), triggers.end(), uint32_t(i)); t != triggers.end(); ++t)
          test(i, *t);
      }
    }
  }
  if (now == contacts_) return;
  std::vector<Behaviour*> scratch;
  auto notify = [&](const Contact& c, bool enter) {
    SceneNode* a = node_slots().get(c.a);
    SceneNode* b = node_slots().get(c.b);
    if (!a || !b) return;
    // Only active nodes hear about contacts; one that went inactive just loses its contacts.
    if (a->active_in_hierarchy_)
      for_each_live_behaviour(*a, scratch, [&](Behaviour& x) {
        if (node_slots().get(c.b)) enter ? x.on_trigger_enter(*b) : x.on_trigger_leave(*b);
      });
    if (!node_slots().get(c.a) || !node_slots().get(c.b)) return;
    if (b->active_in_hierarchy_)
      for_each_live_behaviour(*b, scratch, [&](Behaviour& x) {
        if (node_slots().get(c.a)) enter ? x.on_trigger_enter(*a) : x.on_trigger_leave(*a);
      });
  };
  std::vector<Contact> before = std::move(contacts_);
  contacts_ = now;
  for (const Contact& c : before)
    if (std::find(now.begin(), now.end(), c) == now.end()) notify(c, false);
  for (const Contact& c : now)
    if (std::find(before.begin(), before.end(), c) == before.end()) notify(c, true);
}

// --- creation and destruction ---------------------------------------------------------------

void Scene::destroy(SceneNode& n, float delay) {
  if (&n == root_.get()) return;
  if (delay > 0) {
    delayed_destroy_.push_back({clock_.time + delay, NodeRef(&n)});
    return;
  }
  if (n.pending_destroy_) return;
  n.pending_destroy_ = true;
  colliders_changed_ = true;
  destroy_queue_.push_back(NodeRef(&n));
}

void Scene::destroy(Behaviour& b) {
  if (b.destroyed_) return;
  if (b.activated_) {
    b.activated_ = false;
    b.on_deactivate();
  }
  if (b.created_) b.on_destroy();
  b.destroyed_ = true;
  // The object itself is freed with its node; destroyed behaviours are skipped everywhere.
}

void Scene::destroy_now(SceneNode& n) {
  // Deactivated calls first (the subtree stops being active), then destroyed calls.
  n.active_self_ = false;
  n.propagate_activity(false);
  std::vector<SceneNode*> all{&n};
  for (size_t i = 0; i < all.size(); ++i)
    for (auto& c : all[i]->children_) all.push_back(c.get());
  for (SceneNode* s : all)
    for (auto& b : s->behaviours_)
      if (!b->destroyed_) {
        if (b->created_) b->on_destroy();
        b->destroyed_ = true;
      }
  end_contacts_of(all);
  tweens_.kill(n.handle());
  if (SceneNode* p = n.parent_) {
    const Handle h = n.handle();
    auto& sib = p->children_;
    for (size_t i = 0; i < sib.size(); ++i)
      if (sib[i]->handle() == h) {
        std::unique_ptr<SceneNode> dead = std::move(sib[i]);
        sib.erase(sib.begin() + long(i));
        tree_changed_ = colliders_changed_ = updates_changed_ = true;
        break;  // `dead` frees the subtree here
      }
  }
}

// Contacts with a node about to be freed end now: the next trigger pass could no longer name it,
// so the side that stays would never hear the leave.
void Scene::end_contacts_of(const std::vector<SceneNode*>& dying) {
  if (contacts_.empty()) return;
  auto dies = [&](Handle h) {
    SceneNode* n = node_slots().get(h);
    return n && std::find(dying.begin(), dying.end(), n) != dying.end();
  };
  std::vector<std::pair<Handle, Handle>> leaves;  // (survivor, dying)
  for (size_t i = 0; i < contacts_.size();) {
    const Contact c = contacts_[i];
    const bool da = dies(c.a), db = dies(c.b);
    if (!da && !db) {
      ++i;
      continue;
    }
    contacts_.erase(contacts_.begin() + long(i));
    if (da != db) leaves.push_back(da ? std::pair{c.b, c.a} : std::pair{c.a, c.b});
  }
  std::vector<Behaviour*> scratch;
  for (const auto& leave : leaves) {
    const Handle stays = leave.first, goes = leave.second;
    SceneNode* s = node_slots().get(stays);
    SceneNode* g = node_slots().get(goes);
    if (!s || !g || !s->active_in_hierarchy_) continue;
    for_each_live_behaviour(*s, scratch, [&](Behaviour& x) {
      if (node_slots().get(goes)) x.on_trigger_leave(*g);
    });
  }
}

void Scene::flush_destroyed() {
  if (!delayed_destroy_.empty()) {
    for (size_t i = 0; i < delayed_destroy_.size();) {
      if (delayed_destroy_[i].at <= clock_.time + kDueEpsilon) {
        if (SceneNode* n = delayed_destroy_[i].node.get()) destroy(*n);
        delayed_destroy_.erase(delayed_destroy_.begin() + long(i));
      } else {
        ++i;
      }
    }
  }
  // on_destroy callbacks may destroy more nodes; loop until the queue is empty.
  while (!destroy_queue_.empty()) {
    std::vector<NodeRef> q;
    q.swap(destroy_queue_);
    for (NodeRef& r : q)
      if (SceneNode* n = r.get()) destroy_now(*n);
  }
}

void Scene::copy_contents(const SceneNode& s, SceneNode& n) {
  n.tag = s.tag;
  n.label = s.label;
  n.active_self_ = s.active_self_;
  n.local_position = s.local_position;
  n.local_scale = s.local_scale;
  n.local_euler = s.local_euler;
  if (s.sprite_) n.sprite_ = std::make_unique<Sprite>(*s.sprite_);
  if (s.mask_) n.mask_ = std::make_unique<SpriteMask>(*s.mask_);
  if (s.collider_) n.collider_ = std::make_unique<BoxCollider>(*s.collider_);
  if (s.text_) n.text_ = std::make_unique<Text>(*s.text_);
  if (s.fill_) n.fill_ = std::make_unique<FillImage>(*s.fill_);
  if (s.particles_) {
    n.particles_ = std::make_unique<ParticleEmitter>(*s.particles_);
    n.particles_->particles.clear();
    n.particles_->playing = false;
  }
  if (s.audio_) n.audio_ = std::make_unique<AudioSource>(*s.audio_);
  if (s.animation_) n.animation_ = std::make_unique<Animation>(*s.animation_);
}

void Scene::copy_into(const SceneNode& s, SceneNode& n, NodeMap& map) {
  copy_contents(s, n);
  map.emplace_back(&s, &n);
  n.walk_kinds_ = n.own_walk_kinds();
  n.children_.reserve(s.children_.size());
  for (const auto& c : s.children_) {
    auto cc = copy_subtree(*c, map);
    cc->parent_ = &n;
    n.walk_kinds_ |= cc->walk_kinds_;
    n.children_.push_back(std::move(cc));
  }
}

std::unique_ptr<SceneNode> Scene::copy_subtree(const SceneNode& s, NodeMap& map) {
  auto n = std::make_unique<SceneNode>(s.name_);
  copy_into(s, *n, map);
  return n;
}

namespace {

// Re-points references into a copy: a node of the copied tree to its copy, any other as it is.
// `map` is sorted by source node for the lookups.
NodeRemap remap_into_copy(std::vector<std::pair<const SceneNode*, SceneNode*>>& map) {
  std::sort(map.begin(), map.end());
  return [&map](SceneNode* target) -> SceneNode* {
    const auto it =
        std::lower_bound(map.begin(), map.end(), target, [](const auto& e, const SceneNode* t) { return e.first < t; });
    return it != map.end() && it->first == target ? it->second : target;
  };
}

}  // namespace

void Scene::remap_copied_references(const NodeMap& map) {
  NodeMap by_source = map;
  const NodeRemap remap = remap_into_copy(by_source);
  for (const auto& [from, to] : map)
    for (const auto& nb : to->behaviours_)
      for (const FieldInfo& f : nb->class_info()->fields)
        if (f.remap) f.remap(*nb, remap);
}

SceneNode& Scene::instantiate(const SceneNode& templ, SceneNode* parent) {
  if (!parent) parent = templ.parent_ ? templ.parent_ : root_.get();
  // Copy the tree first, then behaviours, so references can be re-pointed into the copy.
  NodeMap map;
  std::unique_ptr<SceneNode> top = copy_subtree(templ, map);
  for (auto& [from, to] : map) {
    for (const auto& b : from->behaviours_) {
      if (b->destroyed_) continue;
      const ClassInfo* info = b->class_info();
      if (!info || !info->clone) {
        log_error("cannot copy behaviour " + b->class_name() + " of " + from->path());
        continue;
      }
      std::unique_ptr<Behaviour> nb = info->clone(*b);
      info->set_class_info(*nb);
      nb->node_ = to;
      if (runs_frames(*nb)) to->mark_walk_kinds(SceneNode::kWalkBehaviour);
      to->behaviours_.push_back(std::move(nb));
    }
  }
  // References once every behaviour is copied: one may point at a behaviour of a later node.
  remap_copied_references(map);
  return parent->adopt(std::move(top));
}

bool Scene::copy_unstarted(const Scene& loaded) {
  if (started_ || loaded.started_ || !root_->children_.empty() || !root_->behaviours_.empty()) return false;
  // Every behaviour must be copyable before anything is built.
  std::vector<const SceneNode*> stack{loaded.root_.get()};
  while (!stack.empty()) {
    const SceneNode* n = stack.back();
    stack.pop_back();
    for (const auto& b : n->behaviours_)
      if (!b->destroyed_ && (!b->class_info() || !b->class_info()->clone)) return false;
    for (const auto& c : n->children_) stack.push_back(c.get());
  }
  resources_ = loaded.resources_;
  viewport_.reference = loaded.viewport_.reference;
  viewport_.match = loaded.viewport_.match;
  const SceneNode& from = *loaded.root_;
  NodeMap map;
  root_->set_name(from.name_);
  copy_into(from, *root_, map);
  root_->attach_scene(this);  // the copied children learn their scene
  // All behaviours first, then the references: a behaviour reference finds its behaviour on the
  // copied node whatever the order of the two nodes (as the loader resolves them once the whole
  // tree is built).
  for (auto& [src, to] : map)
    for (const auto& b : src->behaviours_) {
      if (b->destroyed_) continue;
      const ClassInfo* info = b->class_info();
      std::unique_ptr<Behaviour> nb = info->clone(*b);
      info->set_class_info(*nb);
      to->add_behaviour(std::move(nb));
    }
  remap_copied_references(map);
  tree_changed_ = colliders_changed_ = updates_changed_ = true;
  return true;
}

namespace {

// The picture files of the enabled sprites under `top` (itself included) whose nodes are active
// themselves: with `as_if_shown` whatever the activity of `top` and its ancestors, otherwise only
// where the node is active in the hierarchy.
std::vector<std::string> picture_files_from(Scene& scene, const SceneNode& top, bool as_if_shown) {
  std::vector<std::string> files;
  const Resources& res = scene.resources();
  std::vector<const SceneNode*> stack{&top};
  while (!stack.empty()) {
    const SceneNode* n = stack.back();
    stack.pop_back();
    if (as_if_shown ? n != &top && !n->active_self() : !n->active_in_hierarchy()) continue;
    if (const Sprite* s = n->sprite(); s && s->enabled && s->texture == 0 && !s->picture.empty())
      if (const PictureInfo* p = res.picture(s->picture); p && p->texture == 0 && !p->file.empty()) {
        std::string file = res.resolve(p->file);
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
      }
    for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(it->get());
  }
  return files;
}

}  // namespace

std::vector<std::string> shown_picture_files(Scene& scene) { return picture_files_from(scene, scene.root(), false); }

std::vector<std::string> picture_files_if_shown(Scene& scene, const SceneNode& node) {
  return picture_files_from(scene, node, true);
}

}  // namespace lk
