// Internal state of the tween system, shared by tween.cpp (pool, handles, API) and
// tween_eval.cpp (time stepping and property writes). Not for use outside host/time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/time/tween.h"

namespace lk {

enum class TweenKind : uint8_t { Move, Scale, RotateZ, RotateY, Fade, Fill, Shake, Value, Sequence };

// Tolerance when comparing elapsed time with an end time: sums of fixed steps (1/60, 1/144)
// land a hair short of the exact duration.
inline constexpr double kTweenEpsilon = 1e-6;

struct SeqStep {
  enum Kind : uint8_t { Tween, Callback, Interval };
  Kind kind = Tween;
  double at = 0;
  double length = 0;         // Interval only
  uint32_t tween = 0;        // pool index of the owned nested tween
  Handle owner;              // Callback: bound behaviour (null = unbound)
  bool fired = false;        // Callback: fired in the current pass
  std::function<void()> fn;  // Callback
};

struct TweenData {
  // slot
  uint32_t gen = 1;
  bool used = false;  // holds a tween (alive, or dead and waiting to be reclaimed)
  bool alive = false;
  bool nested = false;  // owned by a sequence (`parent`); not updated on its own
  uint32_t parent = 0;

  // settings
  TweenKind kind = TweenKind::Move;
  Handle node;
  Handle value_owner;  // Value: the behaviour the tween dies with (null = none)
  Ease ease = Ease::Default;
  float delay = 0;
  float duration = 0;  // Sequence: unused (see seq_length)
  int loops = 1;       // -1 = endless
  LoopType loop_type = LoopType::Restart;
  RotateMode rotate_mode = RotateMode::Literal;
  bool relative = false;
  bool has_from = false;
  float from = 0;
  uint8_t axes = 7;  // Move/Scale: bit 0 = x, 1 = y, 2 = z
  Vec3 to;
  std::function<void(float)> setter;
  std::function<void()> on_complete;
  Handle complete_owner;
  bool complete_bound = false;

  // shake
  Vec3 strength;
  int vibrato = 10;
  float randomness = 90;
  bool snapping = false, fade_out = true;
  uint32_t seed = 1;
  std::vector<Vec3> path;  // offsets of the turning points; the last is zero

  // sequence
  std::vector<SeqStep> steps;  // sorted by `at`, stable
  double seq_length = 0;
  double last_at = 0;  // start of the last added step (join point)
  int live_tween_steps = 0;
  int64_t pass = 0;
  double pos = 0;  // eased position reached in the current pass

  // run state
  bool started = false;         // start values captured (delay over)
  bool complete_fired = false;  // nested: on_complete fired in the parent's current pass
  double elapsed = 0;           // time since start, delay included
  Vec3 start, end;
};

struct Tweens::Impl {
  std::vector<std::unique_ptr<TweenData>> pool;  // [0] is the null slot
  std::vector<uint32_t> free_slots;
  std::vector<uint32_t> active;   // top-level tweens in creation order
  std::vector<uint32_t> pending;  // created while callbacks run; joined when they are over
  std::vector<uint32_t> reclaim;  // dead top-level tweens waiting to be freed
  int depth = 0;                  // > 0 while updating or running callbacks
  uint32_t rng = 0x2545F491u;

  Impl();
  TweenData* get(Handle h) const;
  TweenData& at(uint32_t i) const { return *pool[i]; }
  uint32_t create(TweenKind kind, Handle node);
  void enter() { ++depth; }
  void leave();
  void free_slot(uint32_t i);

  // tween_eval.cpp
  bool target_alive(const TweenData& t) const;
  double span(const TweenData& t) const;  // delay + length × loops (endless counts once)
  int current_loop(const TweenData& t) const;
  bool go(uint32_t i, double elapsed, bool fire);  // true when the tween reached its end
  void advance(uint32_t i, double dt);
  void kill(uint32_t i, bool complete);
  void mark_dead(uint32_t i);
  void fire_complete(TweenData& t);
  void recompute_length(uint32_t seq);
  int kill_on_node(uint32_t i, Handle node, bool complete);
  bool on_node(uint32_t i, Handle node) const;

 private:
  bool go_simple(TweenData& t, double e);
  bool go_sequence(uint32_t i, double e, bool fire);
  void sweep(uint32_t seq, double from, double to, bool fire);
  void nested_go(uint32_t i, double local, bool fire);
  void reset_pass_flags(TweenData& s);
  void capture(TweenData& t);
  void write_loop(TweenData& t, double k, float u);
  void write_final(TweenData& t);
  void write(TweenData& t, Vec3 v);
  Vec3 shake_offset(const TweenData& t, float u) const;
  void child_died(uint32_t child);
};

}  // namespace lk
