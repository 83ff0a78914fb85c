/*
 * Hands hSliderValue to the node's particle emitter every frame and, while testing is on, offers a
 * slider to change it. A press or drag goes from SliderTrack through its owner handle to slide_to,
 * which changes just the value; the next on_frame passes it to the emitter and places the knob.
 * The slider hangs under the scene root, outside this node, so on_destroy has to remove it.
 */
#include "game/rooms/particle_size_change.h"

#include <algorithm>

#include "game/core/Global.h"
#include "host/scene/scene.h"

namespace lk {

namespace {

// The slider's place in canvas units (origin at the centre, y up) for a 1280 x 720 canvas.
constexpr float kWidth = 100, kHeight = 30;
// Works out to x = -640 + 25 + 50 = -565 and y = 360 - 45 - 15 = 300.
constexpr Vec2 kCentre{-640 + 25 + kWidth / 2, 360 - 45 - kHeight / 2};
constexpr int kOrder = 29000;  // above the game, below the engine's ads and dialogs

// The track takes presses and drags for its owner.
class SliderTrack : public Behaviour {
 public:
  BehaviourRef<particle_size_change> owner;
  void on_press(const PointerEvent& e) override { slide(e); }
  void on_drag(const PointerEvent& e) override { slide(e); }

 private:
  void slide(const PointerEvent& e) {
    if (particle_size_change* o = owner.get()) o->slide_to(e.world);
  }
};

}  // namespace

void particle_size_change::bind(Binder<particle_size_change>& b) {
  b.field("hSliderValue", &particle_size_change::hSliderValue);
}

void particle_size_change::on_first_frame() { emitter_ = node().particles(); }

void particle_size_change::on_frame() {
  // The emitter takes the value unclamped while the knob is clamped: 15 from scene data gives size
  // 15 with the knob at the right end, x = 50.
  if (emitter_) emitter_->start_size = hSliderValue;
  const Global* g = Global::find_global(node());
  show_slider(g && g->testing);
  if (SceneNode* k = knob_.get()) k->local_position.x = (std::clamp(hSliderValue, 0.f, kMax) / kMax - 0.5f) * kWidth;
}

void particle_size_change::on_destroy() {
  if (SceneNode* s = slider_.get()) scene().destroy(*s);
}

void particle_size_change::slide_to(Vec2 world) {
  SceneNode* s = slider_.get();
  if (!s) return;
  // Track coordinates run from -50 to 50, so x = -25 gives 25 / 100 * 10 = 2.5.
  const float x = s->world_to_local(world).x;
  hSliderValue = std::clamp((x + kWidth / 2) / kWidth, 0.f, 1.f) * kMax;
}

void particle_size_change::show_slider(bool on) {
  SceneNode* s = slider_.get();
  if (!on) {
    if (s && s->active_self()) s->set_active(false);
    return;
  }
  if (!s) {
    s = &scene().root().add_child("particle_size_slider");
    s->local_position = {kCentre.x, kCentre.y, 0};
    Sprite& track = s->add_sprite();
    track.size = {kWidth, 6};
    track.color = {0.85f, 0.85f, 0.9f, 0.9f};
    track.shape.kind = ShapeKind::Rect;
    track.sorting_order = kOrder;
    // The collider is 30 high though the track is drawn 6 high, so the full height of the knob
    // takes presses.
    s->add_collider().size = {kWidth, kHeight};
    s->add<SliderTrack>().owner = this;
    SceneNode& k = s->add_child("knob");
    Sprite& ks = k.add_sprite();
    ks.size = {12, kHeight};
    ks.color = {1, 0.78f, 0.43f, 1};
    ks.shape.kind = ShapeKind::Rect;
    ks.sorting_order = kOrder + 1;
    slider_ = s;
    knob_ = &k;
  }
  if (!s->active_self()) s->set_active(true);
}

}  // namespace lk
