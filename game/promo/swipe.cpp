/*
 * Drives a slot carousel by matching a scroll position against evenly spaced stops. Once the
 * pop-up is low enough, each frame advances a started run, follows the held bar or eases it to a
 * stop, centres a slot, fades the slots and last judges a swipe. Taps and pos_set only start a run
 * through move_to; on_frame does the moving. scroll_pos picks the stop, and the bar may lag behind
 * it.
 */
#include "game/promo/swipe.h"

#include <algorithm>
#include <cmath>

#include "game/core/Global.h"
#include "game/promo/ButtonExtension.h"
#include "host/scene/scene.h"
#include "host/scene/scroll_bar.h"

namespace lk {

namespace {

constexpr float kOnScreenY = 100;
constexpr float kRunSeconds = 1;
constexpr float kSwipeMin = 0.02f;
constexpr int kLastLevel = 4;

Vec3 towards(Vec3 from, Vec3 to, float t) { return from + (to - from) * t; }

void tint(SceneNode& n, const Color& c) {
  if (Sprite* s = n.sprite()) s->color = c;
}

void fade(SceneNode* n, float a) {
  if (!n) return;
  if (Sprite* s = n->sprite()) s->set_alpha(a);
}

}  // namespace

void swipe::bind(Binder<swipe>& b) {
  b.field("colors", &swipe::colors)
      .field("scrollbar", &swipe::scrollbar)
      .field("imageContent", &swipe::imageContent)
      .field("starting_Button", &swipe::starting_Button)
      .field("distance_unit", &swipe::distance_unit);
  b.op("pos_set", &swipe::pos_set).op("WhichBtnClicked", &swipe::WhichBtnClicked);
}

ScrollBar* swipe::bar() const { return scrollbar ? scrollbar->get<ScrollBar>() : nullptr; }

SceneNode* swipe::popup() const {
  SceneNode* canvas = &node();
  for (int i = 0; i < 4 && canvas; ++i) canvas = canvas->parent();
  return canvas ? canvas->find("Game_Popup") : nullptr;
}

void swipe::on_first_frame() {
  compute_stops();
  if (!imageContent) return;
  // The listener outlives this call, so it holds references and checks both when the tap arrives,
  // rather than keeping raw pointers.
  BehaviourRef<swipe> self(this);
  for (const auto& child : imageContent->children()) {
    NodeRef btn(child.get());
    ButtonExtension::AddEventListener(*child, [self, btn] {
      if (swipe* s = self.get(); s && btn) s->WhichBtnClicked(btn.get());
    });
  }
}

// Five children give stops 0, 0.25, 0.5, 0.75 and 1. The n > 1 test keeps a single child from
// dividing by zero and leaves its stop at 0.
void swipe::compute_stops() {
  const size_t n = node().children().size();
  pos.assign(n, 0.f);
  for (size_t i = 0; n > 1 && i < n; ++i) pos[i] = float(i) / float(n - 1);
}

// An index without a stop is ignored and leaves a current run as it was. scroll_pos jumps to the
// target at once, so centring and easing already work towards it while the bar still travels.
void swipe::move_to(int k) {
  if (k < 0 || size_t(k) >= pos.size()) return;
  btnNumber = k;
  time = 0;
  runIt = true;
  scroll_pos = pos[size_t(k)];
  run_started_ = true;
}

void swipe::pos_set() {
  if (pos.empty()) compute_stops();
  if (pos.empty()) return;
  takeTheBtn = starting_Button;
  move_to(std::min<int>(2, int(pos.size()) - 1));
}

void swipe::WhichBtnClicked(SceneNode* btn) {
  if (!btn) return;
  btn->set_name("clicked");
  takeTheBtn = NodeRef(btn);
  if (pos.empty()) compute_stops();
  move_to(btn->sibling_index());
}

void swipe::on_frame() {
  SceneNode* pop = popup();
  ScrollBar* sb = bar();
  if (!pop || !sb || pop->local_position.y > kOnScreenY) return;
  compute_stops();
  if (pos.empty()) return;
  const size_t n = pos.size();
  // Half the gap between stops, 0.125 for five. The comparison is strict, so a position exactly
  // midway matches neither neighbour.
  const float half = n > 1 ? 0.5f / float(n - 1) : 1.f;
  auto near = [&](float a, float b) { return std::fabs(a - b) < half; };
  lk::Global* g = lk::Global::find_global(node());
  Input& in = scene().input();
  const float dt = delta_time();

  if (runIt) {
    time += dt;
    const float target = pos[size_t(std::clamp(btnNumber, 0, int(n) - 1))];
    for (size_t i = 0; i < n; ++i) {
      if (!near(scroll_pos, pos[i])) continue;
      // The step is the remaining distance times the frame time, clamped to 0 … 1 so that a long
      // frame cannot overshoot the target.
      sb->set_value(sb->value + (target - sb->value) * std::min(std::max(dt, 0.f), 1.f));
      if (SceneNode* b = takeTheBtn.get()) b->set_name(".");
    }
    if (time > kRunSeconds) runIt = false;
  }

  if (in.primary_held()) {
    scroll_pos = sb->value;
    if (!clicked) {
      if (current_text.empty() && g && g->game_type.size() > 2) current_text = g->game_type[2];
      prev_text = current_text;
      init_pos = scroll_pos;
      clicked = true;
    }
  } else {
    // scroll_pos, not the moving bar, picks the stop, so the choice holds while the bar closes a
    // tenth of the gap each frame.
    for (size_t i = 0; i < n; ++i)
      if (near(scroll_pos, pos[i])) sb->set_value(sb->value + (pos[i] - sb->value) * 0.1f);
  }

  for (size_t i = 0; i < n; ++i) {
    if (!near(scroll_pos, pos[i])) continue;
    centre(int(i), g);
    break;
  }
  fade_slots();

  // A tap on an indicator is delivered before this frame runs; its run keeps its target.
  if (in.primary_went_up() && !run_started_) {
    scroll_pos = sb->value;
    // An unchanged caption means the drag was too short to centre another slot. With five stops, a
    // press at 0.5 released at 0.46 is first eased to 0.464; the difference of 0.036 passes
    // kSwipeMin, so level 2 moves to 1.
    if (prev_text == current_text) {
      if (init_pos - scroll_pos >= kSwipeMin && current_level != 0)
        move_to(current_level - 1);
      else if (scroll_pos - init_pos >= kSwipeMin && current_level != kLastLevel)
        move_to(current_level + 1);
    }
  }
  if (in.primary_went_up()) clicked = false;
  run_started_ = false;
}

void swipe::centre(int i, lk::Global* g) {
  current_level = i;
  lk::Global::popup_current_level = i;
  current_text = g && size_t(i) < g->game_type.size() ? g->game_type[size_t(i)] : std::string();
  if (SceneNode* pop = popup())
    if (SceneNode* caption = pop->find("Game_Type"))
      if (Text* t = caption->text()) t->text = current_text;
  const auto& slots = node().children();
  if (size_t(i) < slots.size()) {
    SceneNode& s = *slots[size_t(i)];
    s.local_scale = towards(s.local_scale, {1, 1, 0}, 0.1f);
    s.local_scale.z = 0;
  }
  if (!imageContent) return;
  const Color ordinary = colors.empty() ? Color{1, 1, 1, 1} : colors[0];
  const Color centred = colors.size() > 1 ? colors[1] : ordinary;
  const auto& dots = imageContent->children();
  for (size_t k = 0; k < dots.size(); ++k) {
    SceneNode& d = *dots[k];
    const bool on = k == size_t(i);
    tint(d, on ? centred : ordinary);
    const float to = on ? 1.2f : 0.8f;
    d.local_scale = towards(d.local_scale, {to, to, d.local_scale.z}, 0.1f);
  }
}

void swipe::fade_slots() {
  const float unit = distance_unit > 0 ? distance_unit : 1;
  for (int p = 1; p <= 5; ++p) {
    SceneNode* s = node().find_child("game" + std::to_string(p));
    if (!s) continue;
    const Vec3 w = s->world_position();
    const float dist = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z) / unit;
    // Slots keep full size up to two units out, then shrink: with distance_unit 100, one 400
    // canvas units away has dist 4 and gets 0.5.
    const float d = dist > 0 ? std::min(2.f / dist, 1.f) : 1.f;
    for (const char* part : {"bg", "game_icon", "play_web", "playstore"}) fade(s->find_child(part), d);
    s->local_scale = {d, d, 1};
  }
}

}  // namespace lk
