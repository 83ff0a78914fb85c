#include "host/scene/key_focus.h"

#include <algorithm>
#include <cctype>

#include "host/scene/reachable.h"
#include "host/scene/scene.h"

namespace lk {
namespace {

constexpr int kRingOrder = 32000;   // above engine dialogs and ads
constexpr int kPathSteps = 10;      // frames of pointer movement for a key drag
constexpr float kRingMargin = 6;    // canvas units around the collider box
constexpr size_t kPressesKept = 8;  // key presses a lost ring may go back to
constexpr int kRetryFrames = 6;     // a lost ring with nowhere to go looks again this often

bool is_focus_key(Key k) {
  return k == Key::Tab || k == Key::Shift || k == Key::Left || k == Key::Right || k == Key::Up || k == Key::Down ||
         k == Key::Enter || k == Key::Space;
}

SceneNode& add_outline(SceneNode& ring, const char* name, Color c, float width, int order) {
  SceneNode& n = ring.add_child(name);
  Sprite& s = n.add_sprite();
  s.shape.kind = ShapeKind::Rect;
  s.shape.line_width = width;
  s.shape.corner_radius = 6;
  s.color = c;
  s.sorting_order = order;
  return n;
}

}  // namespace

const Text* control_text(const SceneNode& n) {
  if (const Text* t = n.text(); t && !t->text.empty()) return t;
  for (const auto& c : n.children())
    if (const Text* t = c->text(); t && !t->text.empty() && c->active_self()) return t;
  return nullptr;
}

std::string KeyFocus::readable_name(const SceneNode& n) {
  if (!n.label.empty()) return n.label;
  if (const Text* t = control_text(n)) return t->text;
  std::string out;
  const std::string& s = n.name();
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const unsigned char prev = i ? static_cast<unsigned char>(s[i - 1]) : ' ';
    if (c == '_' || c == '-') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    // A word starts at a digit after a letter, or at a capital after a small letter.
    if (!out.empty() && out.back() != ' ' &&
        ((std::isdigit(c) && std::isalpha(prev)) || (std::isupper(c) && std::islower(prev))))
      out += ' ';
    out += char(std::tolower(c));
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void KeyFocus::attach(Scene& scene) {
  detach();
  scene_ = &scene;
  SceneNode& ring = scene.root().add_child("key_focus_ring");
  add_outline(ring, "dark", {0.05f, 0.05f, 0.05f, 0.95f}, 7, kRingOrder);
  add_outline(ring, "light", {1, 1, 1, 1}, 3, kRingOrder + 1);
  ring.set_active(false);
  ring_ = &ring;
  scene.set_input_filter([this](Scene& s) { before_input(s); });
}

void KeyFocus::detach() {
  if (scene_) scene_->set_input_filter(nullptr);
  scene_ = nullptr;
  focus_ = ring_ = carried_ = {};
  carrying_ = pressed_by_key_ = release_pending_ = back_pressed_ = release_after_path_ = used_ = false;
  path_.clear();
  pressed_.clear();
  before_press_.clear();
  retry_in_ = 0;
}

SceneNode* KeyFocus::focused() const {
  SceneNode* n = focus_.get();
  return n && n->active_in_hierarchy() && !n->pending_destroy() ? n : nullptr;
}

// What order() would list `n` in, tested for `n` alone (one ray test).
bool KeyFocus::reachable(const SceneNode& n) const {
  if (!n.active_in_hierarchy() || n.pending_destroy()) return false;
  const BoxCollider* c = n.collider();
  if (!c || !c->enabled || c->blocker) return false;
  const Vec2 at = centre(n);
  return on_screen(at) && scene_->ray_test(at) == &n;
}

bool KeyFocus::on_screen(Vec2 at) const {
  const Vec2 half = scene_->viewport().canvas_size() * 0.5f;
  return at.x >= -half.x && at.x <= half.x && at.y >= -half.y && at.y <= half.y;
}

std::vector<SceneNode*> KeyFocus::order() const {
  std::vector<SceneNode*> all = reachable_nodes(*scene_, 30.0f, true);
  // Only what is on the screen: a panel slid out of view keeps its colliders.
  all.erase(std::remove_if(all.begin(), all.end(), [&](SceneNode* n) { return !on_screen(centre(*n)); }), all.end());
  SceneNode* carried = carrying_ ? carried_.get() : nullptr;
  if (carried)
    all.erase(std::remove_if(all.begin(), all.end(), [&](SceneNode* n) { return n->is_descendant_of(carried); }),
              all.end());
  return all;
}

Vec2 KeyFocus::centre(const SceneNode& n) const {
  const BoxCollider* c = n.collider();
  return c ? n.local_to_world(c->offset) : n.world_position().xy();
}

void KeyFocus::set_focus(SceneNode* n) {
  if (n) {
    scene_->set_focus_hint(n);
    used_ = true;
  }
  if (n == focus_.get()) return;
  focus_ = n;
  if (on_focus_change) on_focus_change(n);
}

void KeyFocus::move(int step) {
  const std::vector<SceneNode*> list = order();
  if (list.empty()) return set_focus(nullptr);
  const auto at = std::find(list.begin(), list.end(), focused());
  if (at == list.end()) {
    // A new screen: start on its default control when it names one, else at an end.
    SceneNode* hint = scene_->focus_hint();
    if (hint && std::find(list.begin(), list.end(), hint) != list.end()) return set_focus(hint);
    return set_focus(step > 0 ? list.front() : list.back());
  }
  const long i = long(at - list.begin()) + step;
  const long n = long(list.size());
  set_focus(list[size_t(((i % n) + n) % n)]);
}

void KeyFocus::activate() {
  SceneNode* f = focused();
  const std::vector<SceneNode*> list = order();
  // Without a focus on this screen, the first key shows the ring; it does not tap.
  if (!f || std::find(list.begin(), list.end(), f) == list.end()) return move(1);
  const Vec2 to = centre(*f);
  if (carrying_) {
    path_.clear();
    for (int i = 1; i <= kPathSteps; ++i) path_.push_back(press_at_ + (to - press_at_) * (float(i) / kPathSteps));
    release_after_path_ = true;
    return;
  }
  press(*f);
}

void KeyFocus::press(SceneNode& n) {
  // Remembered so that the ring can come back here when the screen this press opens goes away.
  const NodeRef me(&n);
  pressed_.erase(std::remove_if(pressed_.begin(), pressed_.end(), [&](const NodeRef& r) { return !r || r == me; }),
                 pressed_.end());
  if (pressed_.size() >= kPressesKept) pressed_.erase(pressed_.begin());
  pressed_.push_back(me);
  before_press_.clear();
  for (SceneNode* s : order()) before_press_.emplace_back(s);
  press_at_ = centre(n);
  scene_->input().pointer_down(scene_->viewport().world_to_screen(press_at_));
  pressed_by_key_ = true;
}

SceneNode* KeyFocus::back_button() const {
  for (SceneNode* n : reachable_nodes(*scene_, 30.0f, true))
    if (n->tag == "Back") return n;
  return nullptr;
}

void KeyFocus::cancel_carry() {
  path_.clear();
  release_after_path_ = false;
  carrying_ = false;
  carried_ = {};
  scene_->input().pointer_up(scene_->viewport().world_to_screen(press_at_));
}

void KeyFocus::before_input(Scene& scene) {
  if (&scene != scene_) return;
  Input& in = scene.input();
  // The press of the last Enter / Space has been dispatched: let go, or keep carrying.
  if (release_pending_) {
    release_pending_ = false;
    SceneNode* p = scene.pressed_node();
    bool holds = false;
    if (p)
      for (const auto& b : p->behaviours()) holds = holds || b->holds_pointer();
    if (holds) {
      carrying_ = true;
      carried_ = p;
      move(1);
    } else {
      in.pointer_up(scene.viewport().world_to_screen(press_at_));
    }
  }
  // A key drag in progress moves one step per frame, then lets go on the target.
  if (!path_.empty()) {
    in.pointer_move(scene.viewport().world_to_screen(path_.front()));
    path_.erase(path_.begin());
  } else if (release_after_path_) {
    release_after_path_ = false;
    carrying_ = false;
    carried_ = {};
    if (SceneNode* f = focused())
      in.pointer_up(scene.viewport().world_to_screen(centre(*f)));
    else
      in.pointer_up(scene.viewport().world_to_screen(press_at_));
  }
  // A layer that opened with a default control (a dialog) moves a ring in use onto it.
  if (SceneNode* hint = scene.focus_hint();
      hint && used_ && hint != focus_.get() && !busy() && !carrying_ && reachable(*hint))
    set_focus(hint);
  if (carrying_ && !scene.pressed_node() && path_.empty() && !release_after_path_) {
    carrying_ = false;  // the game dropped the press (the item went inactive)
    carried_ = {};
  }
  // Not while a press is held: a picture dragged with the pointer passes over the focused node
  // and covers it for a moment.
  if (used_ && !busy() && !carrying_ && !scene.pressed_node()) keep_on_screen();

  std::vector<InputEvent> events = in.take_events();
  for (const InputEvent& e : events) {
    const bool key = e.kind == InputEvent::KeyDown || e.kind == InputEvent::KeyUp;
    const bool back = key && (e.key == Key::Escape || e.key == Key::Back);
    if (back && e.kind == InputEvent::KeyDown && carrying_ && path_.empty() && !release_after_path_) {
      cancel_carry();
      continue;
    }
    if (back && e.kind == InputEvent::KeyDown && !carrying_ && !busy()) {
      if (SceneNode* b = back_button()) {
        press(*b);
        back_pressed_ = true;
        continue;
      }
    }
    if (back && e.kind == InputEvent::KeyUp && back_pressed_) {
      back_pressed_ = pressed_by_key_ = false;
      release_pending_ = true;
      continue;
    }
    const bool arrow = e.key == Key::Left || e.key == Key::Right || e.key == Key::Up || e.key == Key::Down;
    if (!key || !is_focus_key(e.key) || (arrow && scene.arrow_keys_claimed())) {
      in.queue(e);
      continue;
    }
    const bool down = e.kind == InputEvent::KeyDown;
    if (e.key == Key::Shift) {
      shift_ = down;
      continue;
    }
    if (!down) {
      if ((e.key == Key::Enter || e.key == Key::Space) && pressed_by_key_) {
        pressed_by_key_ = false;
        release_pending_ = true;
      }
      continue;
    }
    if (busy()) continue;
    switch (e.key) {
      case Key::Tab:
        move(shift_ ? -1 : 1);
        break;
      case Key::Right:
      case Key::Down:
        move(1);
        break;
      case Key::Left:
      case Key::Up:
        move(-1);
        break;
      default:
        activate();
        break;
    }
  }
  place_ring();
}

void KeyFocus::keep_on_screen() {
  SceneNode* f = focus_.get();
  if (f && reachable(*f)) {
    retry_in_ = 0;
    return;
  }
  if (retry_in_ > 0 && --retry_in_ > 0) return;
  SceneNode* to = nullptr;
  for (auto it = pressed_.rbegin(); it != pressed_.rend() && !to; ++it)
    if (SceneNode* p = it->get(); p && p != f && reachable(*p)) to = p;
  if (SceneNode* hint = scene_->focus_hint(); !to && hint && hint != f && reachable(*hint)) to = hint;
  if (!to) {
    const std::vector<SceneNode*> list = order();
    for (SceneNode* n : list)
      if (!to && std::find(before_press_.begin(), before_press_.end(), NodeRef(n)) == before_press_.end()) to = n;
    if (!to && !list.empty()) to = list.front();
  }
  if (to) return set_focus(to);
  retry_in_ = kRetryFrames;  // nothing to go to yet (a fade covers the screen)
}

void KeyFocus::place_ring() {
  SceneNode* ring = ring_.get();
  if (!ring) return;
  SceneNode* f = focused();
  // While carrying, the picture in the pointer covers the target it is brought to.
  const bool show = f && f->collider() && (carrying_ || busy() || reachable(*f));
  if (ring->active_self() != show) ring->set_active(show);
  if (!show) return;
  const WorldBox b = collider_world_box(*f);
  const Vec2 c = b.centre();
  ring->set_world_position({c.x, c.y, 0});
  const Vec2 size{b.max.x - b.min.x + 2 * kRingMargin, b.max.y - b.min.y + 2 * kRingMargin};
  for (auto& child : ring->children())
    if (Sprite* s = child->sprite()) s->size = size;
}

}  // namespace lk
