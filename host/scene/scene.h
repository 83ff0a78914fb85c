// Scene: the node tree with its clock, delayed calls, tweens, input, resources and platform.
//
// One frame (Scene::frame) runs in this fixed order:
//   1. input events: pointer press/drag/release/enter/leave dispatch, keys
//   2. first-frame calls of behaviours activated since (including those activated by step 1)
//   3. per-frame updates (on_frame), then animations and particles
//   4. delayed calls that are due (scaled time)
//   5. tweens (scaled time)
//   6. trigger contacts (enter/leave)
//   7. end-of-frame destruction
// and the backend renders after it. Activation changes inside callbacks take effect at once for
// the subtree's activated/deactivated calls; destruction waits for step 7.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/input/input.h"
#include "host/platform.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/resources.h"
#include "host/time/clock.h"
#include "host/time/delayed.h"
#include "host/time/tween.h"

namespace lk {

// Screen and canvas: the canvas is laid out for a reference screen (1280 x 720); the scaler
// matches the screen's width (weight 0) or height (weight 1), blended logarithmically.
struct Viewport {
  int width = 1280, height = 720;  // drawable pixels
  Vec2 reference{1280, 720};
  float match = 0;      // 0 = match width, 1 = match height
  float scale() const;  // pixels per canvas unit
  Vec2 screen_to_world(Vec2 screen) const;
  Vec2 world_to_screen(Vec2 world) const;
  Vec2 canvas_size() const { return {width / scale(), height / scale()}; }
};

class Scene {
 public:
  explicit Scene(Platform* platform = nullptr);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  SceneNode& root() { return *root_; }
  // Finds by path from the root; finds inactive nodes.
  SceneNode* find(std::string_view path) { return root_->find(path); }

  // Starts the scene after it was built or loaded: delivers created/activated to active nodes.
  void start();
  bool started() const { return started_; }

  // Runs one frame with `real_dt` seconds of real time (see the order above).
  void frame(float real_dt);

  // Destroys at the end of the frame (or after `delay` scaled seconds).
  void destroy(SceneNode& n, float delay = 0);
  void destroy(Behaviour& b);
  // Copies a subtree (fresh behaviours; references into the copy point to the copy), placed under
  // `parent` (default: the template's parent). The copy gets created/activated calls at once if
  // active; its first frame comes in the next frame.
  SceneNode& instantiate(const SceneNode& templ, SceneNode* parent = nullptr);
  // Makes this scene, which has neither started nor been given nodes or behaviours, a copy of
  // `loaded`, a scene that was loaded and has not started either: the root's and every node's
  // settings, components and behaviours with their fields (references point into the copy), the
  // resources, and the canvas reference and match. Starting the copy is the same as starting a
  // fresh load of the same files. False (nothing copied) when a behaviour cannot be copied.
  bool copy_unstarted(const Scene& loaded);

  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  float time_scale() const { return clock_.time_scale; }
  void set_time_scale(float s) { clock_.time_scale = s < 0 ? 0 : s; }
  DelayedCalls& delayed() { return delayed_; }
  Tweens& tweens() { return tweens_; }
  Input& input() { return input_; }
  Resources& resources() { return resources_; }
  Viewport& viewport() { return viewport_; }
  Platform* platform() const { return platform_; }
  void set_platform(Platform* p) { platform_ = p; }
  PlatformId platform_id() const { return platform_ ? platform_->id() : PlatformId::Other; }

  // Root controller lookup (the game's Global): a behaviour of class T on the root node.
  template <class T>
  T* root_behaviour() const {
    return root_->get<T>();
  }

  // Ray test: the topmost (drawn last) enabled collider of an active node at a world point;
  // with `skip_triggers`, trigger colliders are passed over (they do not swallow the point).
  SceneNode* ray_test(Vec2 world, bool skip_triggers = false);
  // The node under the pointer that got the press (null when none).
  SceneNode* pressed_node() const { return pressed_.get(); }
  SceneNode* hovered_node() const { return hovered_.get(); }

  CursorRequest& cursor() { return cursor_; }
  // A board played with the arrow keys (box pushing) claims them while it is shown, so the
  // keyboard focus ring passes arrows on to the game instead of moving over the screen. The
  // claim ends with release_arrow_keys or when the owner is no longer active.
  void claim_arrow_keys(SceneNode& owner) { arrow_owner_ = &owner; }
  void release_arrow_keys(const SceneNode& owner) {
    if (arrow_owner_.get() == &owner) arrow_owner_ = {};
  }
  bool arrow_keys_claimed() const {
    const SceneNode* n = arrow_owner_.get();
    return n && n->active_in_hierarchy();
  }
  // The control keyboard play is on, or should start on. The focus ring (KeyFocus) sets it as it
  // moves; an engine layer with a default control (a dialog's focused button) sets it when it
  // opens, and draws its own highlight wherever it is.
  SceneNode* focus_hint() const { return focus_hint_.get(); }
  void set_focus_hint(SceneNode* n) { focus_hint_ = n; }
  // Player settings the draw list applies: texts drawn this much larger (1 ... 2; a text with a
  // box shrinks back toward its own size where the larger one would overflow), and glows drawn
  // as bright rings instead of tints (colour-blind safe).
  float text_scale() const { return text_scale_; }
  void set_text_scale(float s) { text_scale_ = s < 1 ? 1 : (s > 2 ? 2 : s); }
  bool safe_colours() const { return safe_colours_; }
  void set_safe_colours(bool on) { safe_colours_ = on; }
  // Runs each frame after the clock advances and before input dispatch; it may take events from
  // input() and queue others (keyboard focus turns keys into pointer events). One filter.
  void set_input_filter(std::function<void(Scene&)> fn) { input_filter_ = std::move(fn); }
  // Work queued from other threads or from outside the frame (HTTP completions, SDK callbacks):
  // run on the main thread at the start of the next frame.
  void post(std::function<void()> fn);

  // Updates tree_order() of every node (depth first) when the tree's structure changed since the
  // last numbering (children added, moved, reordered or removed); called by frame(), the ray test
  // and the draw list, so a steady tree is not walked for it at all.
  void number_tree();
  // Called from SceneNode when activity changes, to queue first-frame calls.
  void queue_first_frame(Behaviour& b);
  // Counters for tests and benchmarks.
  size_t behaviour_count() const;

 private:
  friend class SceneNode;
  void dispatch_input();
  void run_first_frames();
  void run_updates();
  void update_triggers();
  void flush_destroyed();
  void destroy_now(SceneNode& n);
  void end_contacts_of(const std::vector<SceneNode*>& dying);
  // The enabled colliders of collider_paths_ with their worlds, and every collider's settings
  // in trigger_now_ (after compute_path_worlds).
  void collect_colliders(std::vector<SceneNode*>& out);
  // Whether the colliders of collider_paths_ and their settings are those in trigger_seen_.
  bool colliders_as_seen() const;
  void refresh_collider_paths();
  void compute_path_worlds();
  static void transform_inputs(const SceneNode& n, uint64_t out[3]);
  using NodeMap = std::vector<std::pair<const SceneNode*, SceneNode*>>;
  // A node's settings and components (not its name, children or behaviours).
  static void copy_contents(const SceneNode& from, SceneNode& to);
  // The subtree without behaviours; `map` gets every (source, copy) pair in pre-order.
  static std::unique_ptr<SceneNode> copy_subtree(const SceneNode& from, NodeMap& map);
  // Copies `from`'s contents and, below it, its subtree into `to` (which has no children yet).
  static void copy_into(const SceneNode& from, SceneNode& to, NodeMap& map);
  // Re-points the copied behaviours' references into the copy (once every behaviour is copied).
  static void remap_copied_references(const NodeMap& map);

  std::unique_ptr<SceneNode> root_;
  Platform* platform_ = nullptr;
  Clock clock_;
  DelayedCalls delayed_;
  Tweens tweens_;
  Input input_;
  Resources resources_;
  Viewport viewport_;
  CursorRequest cursor_;
  std::function<void(Scene&)> input_filter_;
  float text_scale_ = 1;
  bool safe_colours_ = false;
  bool started_ = false;
  bool tree_changed_ = true;       // tree_order() is stale
  bool colliders_changed_ = true;  // collider_paths_ is stale (activity, structure or colliders)
  bool updates_changed_ = true;    // update_handles_ is stale (activity, structure or behaviours)
  std::vector<Handle> update_handles_;

  std::vector<BehaviourRef<Behaviour>> first_frame_queue_;
  std::vector<NodeRef> destroy_queue_;
  struct DelayedDestroy {
    double at;
    NodeRef node;
  };
  std::vector<DelayedDestroy> delayed_destroy_;
  std::vector<std::function<void()>> posted_;
  NodeRef pressed_, hovered_;
  NodeRef arrow_owner_;
  NodeRef focus_hint_;
  struct Contact {
    Handle a, b;
    bool operator==(const Contact&) const = default;
  };
  std::vector<Contact> contacts_, contacts_now_;
  std::vector<SceneNode*> scratch_nodes_;
  std::vector<SceneNode*> tree_nodes_;  // pre-order, from number_tree
  // The active nodes on the way to a collider (pending destruction excluded), parents before
  // children (depth first, last child first: the order trigger pairs are formed in), with the
  // index of each one's parent entry. The ray test and the trigger pass compute world
  // transforms over this list instead of walking the tree; it is rebuilt after a change of
  // activity, structure or colliders.
  struct PathEntry {
    SceneNode* n;
    // The node's collider when the list was made: adding or removing one marks the list stale,
    // and every user brings the list up to date first.
    const BoxCollider* collider;
    const bool* parent_changed;  // the parent entry's `changed` (a false flag for the root)
    int32_t parent;              // -1 for the root
    // The local transform's inputs when path_worlds_ was last computed for this entry: the world
    // transform is computed again only when they or the parent's world changed.
    uint64_t inputs[3];
    bool changed = false;     // in the last compute_path_worlds
    bool inverse_ok = false;  // path_inverses_ holds the inverse of the current world
  };
  std::vector<PathEntry> collider_paths_;
  std::vector<Affine2> path_worlds_;    // world transform of each entry, from compute_path_worlds
  std::vector<int> path_orders_;        // inherited sorting order of each entry (ray test)
  std::vector<Affine2> path_inverses_;  // inverses of path_worlds_ (ray test), when inverse_ok
  uint64_t path_worlds_version_ = 0;    // counts the changes of the list or of a world in it
  // What the last trigger pass saw: with the same list, worlds and collider settings, the
  // contacts are the same, so nothing is told and the pass ends early.
  struct ColliderState {
    const BoxCollider* c;
    BoxCollider values;
    bool is(const BoxCollider* o) const;  // the same collider with these settings (bitwise in sizes and offsets)
  };
  std::vector<ColliderState> trigger_seen_, trigger_now_;
  uint64_t trigger_seen_version_ = ~uint64_t(0);
  std::vector<SceneNode*> scratch_colliders_;
  std::vector<Affine2> collider_worlds_;  // world transforms of scratch_colliders_
  std::vector<uint32_t> scratch_triggers_;
  std::vector<std::array<Vec2, 4>> scratch_quads_;
  struct Box {
    float x0, y0, x1, y1;
  };
  std::vector<Box> scratch_boxes_;  // bounding boxes of scratch_quads_
};

// The picture files of the enabled sprites of active nodes, resolved, each once, in tree order:
// what the next frame is about to show (pictures set at run time, on the sprite or as the
// resource, have no file to read and are left out).
std::vector<std::string> shown_picture_files(Scene& scene);
// The same for `node`'s subtree as it would show once `node` and its ancestors are active: what
// a screen the game is about to open will show.
std::vector<std::string> picture_files_if_shown(Scene& scene, const SceneNode& node);

}  // namespace lk
