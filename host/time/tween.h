// Tweens and tween sequences on node properties, advanced on scaled time after the delayed calls
// of a frame. Tweens keep running on inactive nodes (like delayed calls); code that resets a node
// kills its tweens first and then assigns values. A tween's last step writes its exact end value.
// A tween whose node was destroyed dies quietly; completion callbacks are bound to a behaviour
// handle and are dropped when that behaviour is gone.
//
//   scene.tweens().move_y(node, 0, 0.3f).ease(Ease::OutBack).on_complete(this, [this] { ... });
//   auto s = scene.tweens().sequence();
//   s.append(scene.tweens().scale(node, {0.9f, 0.9f, 1}, 0.1f)).append_interval(0.2f)
//    .join(scene.tweens().fade(node, 0, 0.2f));
//
// Timing: a tween advances from the first update after it is made (one made inside a tween
// callback starts with the next update). Its start value is read when its delay is over. One long
// step lands where many short ones would, crossing loops and sequence steps in order. A zero
// duration writes the end value on the first step. Steps of dt <= 0 change nothing.
// Completion: on_complete runs when the tween ends, or when it is completed (kill(true)); not when
// it is killed or its node is destroyed. Completing an endless tween finishes its current loop.
// Sequences: give a tween its settings before adding it; a running sequence takes no new steps,
// and a tween it refuses keeps running on its own. Nested endless loops count once. Callbacks
// fire once per loop pass (a back-and-forth turn does not repeat one standing on the turning
// point); completing a sequence skips its callbacks. A sequence is killed with its last tween
// step (killed by node, or its node destroyed). Sequence ease defaults to Linear; Incremental
// loops of a sequence restart.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/math.h"
#include "host/scene/handle.h"

namespace lk {

class Behaviour;
class SceneNode;

enum class Ease : uint8_t {
  Default,  // the game-wide default (set_default_ease)
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// Eased value of t in [0, 1]; ease(0) = 0 and ease(1) = 1 exactly for every curve. t outside
// [0, 1] (or NaN) is clamped. Ease::Default is resolved to the game-wide default when evaluated.
float ease_value(Ease e, float t);
void set_default_ease(Ease e);  // starts as OutQuad
Ease default_ease();
// Parses a curve name as written in scene data ("OutQuad", "Linear", …); false when unknown.
bool ease_from_name(const char* name, Ease& out);

enum class LoopType : uint8_t { Restart, Yoyo, Incremental };

// How a z (or y) rotation tween travels from the node's raw local angle: Literal interpolates the
// raw angles (350 -> 10 turns back through 180); Shortest takes the short way round (350 -> 10
// passes 0) and ends by writing the literal target.
enum class RotateMode : uint8_t { Literal, Shortest };

class Tweens;

// A light handle on a running tween or sequence; stale handles are ignored.
class TweenRef {
 public:
  TweenRef() = default;
  TweenRef(Tweens* owner, Handle h) : owner_(owner), h_(h) {}
  TweenRef& ease(Ease e);
  TweenRef& delay(float seconds);
  // count < 0 loops forever; a yoyo loop of count 2 goes there and back once.
  TweenRef& loops(int count, LoopType type = LoopType::Restart);
  TweenRef& relative(bool on = true);  // the end value is an offset from the start value
  // Explicit start value, written when the tween starts (move and scale: every tweened axis).
  TweenRef& from(float start);
  TweenRef& on_complete(Behaviour* owner, std::function<void()> fn);
  void kill(bool complete = false);
  bool active() const;
  void complete() { kill(true); }
  Handle handle() const { return h_; }
  Tweens* owner() const { return owner_; }
  explicit operator bool() const { return active(); }

 private:
  friend class Tweens;
  Tweens* owner_ = nullptr;
  Handle h_;
};

class SequenceRef : public TweenRef {
 public:
  using TweenRef::TweenRef;
  // Adds a tween after everything added so far.
  SequenceRef& append(TweenRef t);
  // Starts a tween together with the last appended step.
  SequenceRef& join(TweenRef t);
  SequenceRef& append_interval(float seconds);
  SequenceRef& append_callback(Behaviour* owner, std::function<void()> fn);
  // Places a tween at an absolute time inside the sequence.
  SequenceRef& insert(float at, TweenRef t);
};

class Tweens {
 public:
  Tweens();
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  TweenRef move(SceneNode& n, Vec3 to, float duration);  // local position
  TweenRef move_x(SceneNode& n, float to, float duration);
  TweenRef move_y(SceneNode& n, float to, float duration);
  TweenRef move_z(SceneNode& n, float to, float duration);
  TweenRef scale(SceneNode& n, Vec3 to, float duration);
  TweenRef scale(SceneNode& n, float uniform, float duration);
  TweenRef rotate_z(SceneNode& n, float to_degrees, float duration, RotateMode mode = RotateMode::Literal);
  TweenRef rotate_y(SceneNode& n, float to_degrees, float duration, RotateMode mode = RotateMode::Literal);
  // Sprite alpha and text alpha (whichever the node has); starts from the sprite's alpha.
  TweenRef fade(SceneNode& n, float alpha, float duration);
  TweenRef fill(SceneNode& n, float amount, float duration);  // fill image amount
  // Position shake around the start position; ends exactly at the start position. About
  // vibrato × duration turning points (at least 2), each turned 180° ± randomness from the last,
  // shrinking towards the end when fading out; the tween's ease shapes each leg. Snapping rounds
  // to whole units. Seeded (set_seed), so a replay shakes the same way.
  TweenRef shake_position(SceneNode& n, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                          bool snapping = false, bool fade_out = true);
  // A tween of an arbitrary float through a setter (owner-bound: dies with the behaviour).
  TweenRef value(Behaviour* owner, float from, float to, float duration, std::function<void(float)> set);
  SequenceRef sequence();

  // Kills every tween (and sequence step) on the node; `complete` first writes their end values.
  int kill(SceneNode& n, bool complete = false);
  int kill(Handle node, bool complete = false);
  bool is_tweening(const SceneNode& n) const;

  // Advances every tween by dt scaled seconds. dt <= 0 (time scale 0) changes nothing.
  void update(float dt);
  size_t running() const;  // live top-level tweens and sequences
  void clear();
  // Seeds the shake generator; each shake takes the next value, so a replay shakes the same way.
  void set_seed(uint32_t seed);

  struct Impl;

 private:
  friend class TweenRef;
  friend class SequenceRef;
  friend struct TweenAccess;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lk
