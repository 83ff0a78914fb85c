/*
 * Draws short-lived signs over the scene and takes them away again. The static entry points find
 * the live instance through of() and do nothing when it belongs to another scene, so callers need
 * no check of their own. on_frame turns the key, a still press and the glint timer into the same
 * operations that the scene can call by name. Outlines and glints both start from hotspots(),
 * which decides what counts as tappable on the current screen. Outlines and the caption go through
 * a delayed call that is cancelled and set again at each use, while crosses and glints are given
 * their end when they are made.
 */
#include "game/ui/Feedback.h"

#include <cmath>

#include "game/core/Global.h"
#include "game/inventory/Object_Collect.h"
#include "host/input/input.h"
#include "host/platform.h"
#include "host/scene/reachable.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

namespace {
constexpr float kLongPressSlop = 24;  // screen pixels a long press may wander
constexpr float kOutlinePad = 8;      // canvas pixels around a collider
constexpr float kGlintTime = 0.7f;
constexpr float kMissTime = 0.45f;

// True for the prefix followed by digits alone: with "Bg", the name "Bg12" passes, while "Bg" and
// "Bg1a" do not.
bool numbered(const std::string& name, const char* prefix) {
  const size_t n = std::char_traits<char>::length(prefix);
  if (name.size() <= n || name.compare(0, n, prefix) != 0) return false;
  for (size_t i = n; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// Whether `n` belongs to what is on screen now: the open view (not the view's own close and
// skip buttons), or the current room when no view is open.
bool on_current_screen(const SceneNode& n) {
  const bool view_open = G::zoom || G::inner_open;
  // Climbs until an ancestor settles it. Below "zoom_container" a node counts while a view is
  // open, unless it is a direct child (a == &n on the first step). Below a numbered room directly
  // under the root it counts while no view is open. A node under neither, such as one of a
  // separate menu, never counts.
  for (const SceneNode* a = &n; a && a->parent(); a = a->parent()) {
    const SceneNode* p = a->parent();
    if (p->name() == "zoom_container") return view_open && a != &n;
    if (!p->parent() && numbered(a->name(), "Bg")) return !view_open;
  }
  return false;
}

// The room, view and container view shown now, as one number.
int screen_now() {
  // Each part gets its own range of 64, so two screens share a number only if a view number leaves
  // 0 ... 63. Room 3 with view 5 and no container view gives (3 * 64 + 5) * 64 + 0 = 12608.
  return (G::current_bg * 64 + (G::zoom ? G::current_zoom : 0)) * 64 + (G::inner_open ? G::current_inner_num : 0);
}

// A root counts as inside itself. A reference whose node is gone yields null and matches nothing.
bool inside(const SceneNode& n, const std::vector<NodeRef>& roots) {
  for (const NodeRef& r : roots)
    for (const SceneNode* a = &n; a; a = a->parent())
      if (a == r.get()) return true;
  return false;
}

Text* text_of(SceneNode* n) {
  if (!n) return nullptr;
  if (Text* t = n->text()) return t;
  SceneNode* c = n->find_child("text");
  return c ? c->text() : nullptr;
}
}  // namespace

void Feedback::bind(Binder<Feedback>& b) {
  b.field("caption", &Feedback::caption)
      .field("caption_time", &Feedback::caption_time)
      .field("wrong_text", &Feedback::wrong_text)
      .field("shake_strength", &Feedback::shake_strength)
      .field("shake_time", &Feedback::shake_time)
      .field("outline_time", &Feedback::outline_time)
      .field("outline_color", &Feedback::outline_color)
      .field("outline_width", &Feedback::outline_width)
      .field("outline_order", &Feedback::outline_order)
      .field("long_press", &Feedback::long_press)
      .field("glint_every", &Feedback::glint_every)
      .field("glint_picture", &Feedback::glint_picture)
      .field("glint_size", &Feedback::glint_size)
      .field("no_outline", &Feedback::no_outline);
  b.op("show_hotspots", &Feedback::show_hotspots)
      .op("hide_hotspots", &Feedback::hide_hotspots)
      .op("hide_caption", &Feedback::hide_caption)
      .op("glint_fun", &Feedback::glint_fun);
  b.reset([] { instance_ = {}; });
}

void Feedback::on_create() {
  // With several instances the one created last answers the static calls.
  instance_ = BehaviourRef<Feedback>(this);
  next_glint_ = glint_every;
}

void Feedback::on_frame() {
  Scene& s = scene();
  Input& in = s.input();
  if (in.key_went_down(Key::ShowHotspots)) show_hotspots();
  // Outlines belong to the screen they were drawn for.
  if (!outlined_.empty() && screen_now() != outlined_screen_) hide_hotspots();

  // A still press held long enough shows the hotspots once; moving (a drag) cancels it.
  const double now = s.clock().unscaled_time;
  // Measured in unscaled time, so the press needs the same real time when the game clock is
  // slowed. A long_press of 0 never arms it.
  if (in.primary_went_down()) {
    press_armed_ = long_press > 0;
    press_time_ = now;
    press_at_ = in.pointer_screen();
  }
  if (press_armed_) {
    const Vec2 d{in.pointer_screen().x - press_at_.x, in.pointer_screen().y - press_at_.y};
    // The distance is taken from where the press began, not from the last frame: 20 across and 15
    // down is 25 pixels, past the slop of 24, and the press stays cancelled until the next one.
    if (!in.primary_held() || std::hypot(d.x, d.y) > kLongPressSlop) {
      press_armed_ = false;
    } else if (now - press_time_ >= long_press) {
      press_armed_ = false;
      show_hotspots();
    }
  }

  // The next time is counted from now, not from the missed moment, so a late frame gives one glint
  // and not a burst: due at 5 but reached at 30, the next comes at 35 with glint_every 5.
  if (glint_every > 0 && s.clock().time >= next_glint_) {
    next_glint_ = s.clock().time + glint_every;
    glint_fun();
  }
}

// ---- named operations -----------------------------------------------------------------------

void Feedback::show_hotspots() {
  if (!G::play_started || G::menu_open) return;
  // Clears the old set first, so that asking twice does not stack two outlines on each spot.
  hide_hotspots();
  outlined_screen_ = screen_now();
  SceneNode& into = layer("outlines");
  for (SceneNode* n : hotspots()) {
    const WorldBox box = collider_world_box(*n);
    SceneNode& o = into.add_child("outline");
    const Vec2 c = box.centre();
    // The centre is in world coordinates but is set as a local position, so this relies on the
    // layer standing at the origin, unscaled.
    o.local_position = {c.x, c.y, 0};
    Sprite& sp = o.add_sprite();
    // The padding goes on both sides: a collider 100 wide gets an outline 116 wide.
    sp.size = {box.max.x - box.min.x + 2 * kOutlinePad, box.max.y - box.min.y + 2 * kOutlinePad};
    sp.color = outline_color;
    sp.sorting_order = outline_order;
    sp.shape.kind = ShapeKind::Rect;
    sp.shape.corner_radius = 10;
    sp.shape.line_width = outline_width;
    // A gentle pulse so the outlines read as a hint, not as part of the picture.
    scene().tweens().fade(o, outline_color.a * 0.45f, 0.5f).loops(-1, LoopType::Yoyo);
    outlined_.push_back(NodeRef(&o));
  }
  // Without the cancel, the timer of an earlier call would cut the new outlines short.
  cancel_invoke(this, &Feedback::hide_hotspots);
  invoke(this, &Feedback::hide_hotspots, outline_time);
}

void Feedback::hide_hotspots() {
  for (const NodeRef& r : outlined_)
    if (SceneNode* o = r.get()) {
      // The pulse loops without end, so it is stopped before its node goes away.
      scene().tweens().kill(*o);
      o->set_active(false);
      scene().destroy(*o);
    }
  outlined_.clear();
}

void Feedback::hide_caption() {
  if (SceneNode* c = caption.get()) c->set_active(false);
}

void Feedback::glint_fun() {
  if (!G::play_started || G::menu_open) return;
  std::vector<SceneNode*> objects;
  for (SceneNode* n : hotspots())
    if (n->get<Object_Collect>()) objects.push_back(n);
  if (objects.empty()) return;
  // The counter runs on across calls, so with three objects the turns pick 0, 1, 2, 0, 1. The
  // remainder keeps the index valid when objects have been collected since; the empty list is
  // ruled out just above.
  spawn_glint(*objects[glint_turn_++ % objects.size()]);
}

// ---- shared entry points --------------------------------------------------------------------

Feedback* Feedback::of(const SceneNode& n) {
  Feedback* f = instance_.get();
  if (!f) return nullptr;
  // Compares the topmost nodes, so a node of another scene gets null even while an instance is
  // alive.
  const SceneNode* root = &n;
  while (root->parent()) root = root->parent();
  const SceneNode* mine = &f->node();
  while (mine->parent()) mine = mine->parent();
  return root == mine ? f : nullptr;
}

void Feedback::say(SceneNode& at, const std::string& text, bool shake) {
  Feedback* f = of(at);
  if (!f) return;
  // Comes before the text checks, so an empty text or a missing caption node still leaves the
  // shake as an answer.
  if (shake) f->shake(at);
  SceneNode* c = f->caption.get();
  Text* t = text_of(c);
  if (text.empty() || !t) return;
  t->text = text;
  // Stops the growth of an earlier caption before the scale is set back to 0.9; two tweens would
  // otherwise work on the same scale.
  f->scene().tweens().kill(*c);
  c->set_active(true);
  c->local_scale = {0.9f, 0.9f, 1};
  f->scene().tweens().scale(*c, 1.f, 0.12f);
  // Restarts the time: with 1.8 s, a caption at 0 s followed by another at 1 s hides at 2.8 s, not
  // at 1.8 s.
  cancel_invoke(f, &Feedback::hide_caption);
  invoke(f, &Feedback::hide_caption, f->caption_time);
}

void Feedback::wrong(SceneNode& view) {
  Feedback* f = of(view);
  if (!f) return;
  say(view, f->wrong_text, true);
  if (Global* g = Global::find_global(view))
    if (Platform* p = g->scene().platform()) p->vibrate();
}

void Feedback::miss(SceneNode& view, Vec2 world) {
  Feedback* f = of(view);
  if (!f) return;
  // `view` serves to find the instance; the cross itself hangs in this node's own layer, so a
  // shake of the view does not move it.
  SceneNode& cross = f->layer("misses").add_child("miss");
  cross.local_position = {world.x, world.y, 0};
  for (float angle : {45.f, -45.f}) {
    SceneNode& bar = cross.add_child("bar");
    bar.set_z_rotation(angle);
    Sprite& sp = bar.add_sprite();
    sp.size = {44, 9};
    sp.color = {1.f, 0.3f, 0.25f, 0.95f};
    sp.sorting_order = f->outline_order;
    sp.shape.kind = ShapeKind::Rect;
    sp.shape.corner_radius = 4;
  }
  cross.local_scale = {0.6f, 0.6f, 1};
  f->scene().tweens().scale(cross, 1.f, 0.12f);
  f->scene().destroy(cross, kMissTime);
}

// ---- queries --------------------------------------------------------------------------------

std::vector<SceneNode*> Feedback::outlined() const {
  std::vector<SceneNode*> out;
  for (const NodeRef& r : outlined_)
    if (SceneNode* o = r.get(); o && o->active_in_hierarchy()) out.push_back(o);
  return out;
}

bool Feedback::caption_shown() const { return caption && caption->active_in_hierarchy(); }

std::string Feedback::caption_text() const {
  const Text* t = text_of(caption.get());
  return t ? t->text : std::string();
}

std::vector<SceneNode*> Feedback::hotspots() {
  std::vector<SceneNode*> out;
  for (SceneNode* n : reachable_nodes(scene()))
    if (on_current_screen(*n) && !inside(*n, no_outline)) out.push_back(n);
  // Targets that take an item carry trigger colliders, which taps pass through; they are still
  // where the player must act, so they are outlined too, and so is any other trigger that answers
  // a tap (the clock's gear sockets, which say what they lack).
  std::vector<SceneNode*> stack{&scene().root()};
  while (!stack.empty()) {
    SceneNode* n = stack.back();
    stack.pop_back();
    if (!n->active_in_hierarchy()) continue;
    // Pushed last to first, so that children are visited in their own order. An inactive node was
    // left above before this step, which skips its whole subtree.
    for (size_t i = n->child_count(); i-- > 0;) stack.push_back(n->child(i));
    const BoxCollider* c = n->collider();
    // A trigger without behaviours has nothing to answer a tap with and is left out.
    if (!c || !c->enabled || !c->trigger || n->behaviours().empty() || !on_current_screen(*n) || inside(*n, no_outline))
      continue;
    // Not when something else is on top of it there (a dialog's or an ad's backdrop, the menu).
    if (const SceneNode* top = scene().ray_test(collider_world_box(*n).centre()); top && top->is_descendant_of(n))
      out.push_back(n);
  }
  return out;
}

// ---- helpers --------------------------------------------------------------------------------

void Feedback::shake(SceneNode& n) {
  // A shake still running is completed first, so the node always returns to where it rests.
  for (auto it = shakes_.begin(); it != shakes_.end();) {
    // Entries whose node is gone or whose tween has ended are dropped on the way, which keeps the
    // list short.
    if (!it->node || !it->tween.active()) {
      it = shakes_.erase(it);
      continue;
    }
    if (it->node.get() == &n) {
      it->tween.complete();
      it = shakes_.erase(it);
      continue;
    }
    ++it;
  }
  // shake_strength is in canvas pixels but the tween moves the local position, so the parent's
  // scale is divided out: strength 10 under a parent scaled by 2 becomes 5 across and 1.25 up and
  // down. A scale of 0 counts as 1 to avoid a division by zero.
  const float per_unit = n.parent() ? std::abs(n.parent()->world_scale().x) : 1.f;
  const float strength = shake_strength / (per_unit > 0 ? per_unit : 1.f);
  TweenRef t = scene().tweens().shake_position(n, shake_time, {strength, strength * 0.25f, 0}, 18, 20);
  shakes_.push_back({NodeRef(&n), t});
}

SceneNode& Feedback::layer(const char* name) {
  // Made on first use and then shared by later calls with the same name.
  if (SceneNode* l = node().find_child(name)) return *l;
  return node().add_child(name);
}

void Feedback::spawn_glint(const SceneNode& target) {
  const WorldBox box = collider_world_box(target);
  SceneNode& g = layer("glints").add_child("glint");
  // Towards the upper right of the object, where a highlight would catch the light.
  g.local_position = {box.min.x + (box.max.x - box.min.x) * 0.72f, box.min.y + (box.max.y - box.min.y) * 0.72f, 0};
  Sprite& sp = g.add_sprite();
  sp.sorting_order = outline_order;
  sp.size = {glint_size, glint_size};
  if (!glint_picture.empty()) {
    sp.picture = glint_picture;
  } else {
    sp.color = {1.f, 0.98f, 0.85f, 0.95f};
    sp.shape.kind = ShapeKind::Polygon;
    // The points alternate between tips at distance r and notches at (w, w), which gives a star
    // with four thin rays.
    const float r = 0.5f, w = 0.1f;
    sp.shape.points = {{0, r}, {w, w}, {r, 0}, {w, -w}, {0, -r}, {-w, -w}, {-r, 0}, {-w, w}};
  }
  g.local_scale = {0, 0, 1};
  Tweens& t = scene().tweens();
  // Grows for 0.28 s and shrinks for 0.42 s, together kGlintTime; the node is destroyed 0.05 s
  // after that, so the tweens can finish on a live node.
  t.sequence().append(t.scale(g, 1.f, kGlintTime * 0.4f)).append(t.scale(g, 0.f, kGlintTime * 0.6f));
  t.rotate_z(g, 90, kGlintTime);
  scene().destroy(g, kGlintTime + 0.05f);
}

}  // namespace lk
