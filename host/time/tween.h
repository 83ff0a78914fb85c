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
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// Eased value of t in [0, 1]; ease(0) = 0 and ease(1) = 1 exactly for every curve.
float ease_value(Ease e, float t);
void set_default_ease(Ease e);  // starts as OutQuad
Ease default_ease();
// Parses a curve name as written in scene data ("OutQuad", "Linear", …); false when unknown.
bool ease_from_name(const char* name, Ease& out);

enum class LoopType : uint8_t { Restart, Yoyo, Incremental };

// How a z (or y) rotation tween travels: the literal difference, or the shortest way round.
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
  TweenRef& from(float start);         // scalar tweens: explicit start value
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
  TweenRef fade(SceneNode& n, float alpha, float duration);  // sprite alpha (and text alpha)
  TweenRef fill(SceneNode& n, float amount, float duration);  // fill image amount
  // Position shake around the start position; ends exactly at the start position.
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
