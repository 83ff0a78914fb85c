// Time stepping of tweens. A tween's state is a function of its elapsed time: a step moves the
// elapsed time and writes the value for it, so a long frame lands exactly where a run of short
// ones would, crossing loops and sequence steps on the way. End points are written exactly.
#include <algorithm>
#include <cmath>

#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/time/tween_impl.h"

namespace lk {
namespace {

// A frame longer than this many loop passes of a sequence skips the oldest passes (keeping the
// direction of a back-and-forth) instead of replaying them all.
constexpr int64_t kMaxPassesPerStep = 64;
constexpr double kMaxPassNumber = 1e15;  // far below where int64_t or a double's integers end

// The two ends are returned as given because a + (b - a) * f can miss b by a rounding error; an
// eased factor of exactly 1 must land on the target value.
float mixf(float a, float b, float f) { return f == 1 ? b : (f == 0 ? a : a + (b - a) * f); }
Vec3 mix(Vec3 a, Vec3 b, float f) { return {mixf(a.x, b.x, f), mixf(a.y, b.y, f), mixf(a.z, b.z, f)}; }

// The result lies in (-180, 180], so a half turn always goes the positive way. From 350 to 10 the
// difference is -340, which becomes +20.
float shortest_delta(float from, float to) {
  float d = std::fmod(to - from, 360.f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

bool behaviour_alive(Handle h) {
  Behaviour* b = behaviour_slots().get(h);
  return b && !b->destroyed();
}

// A 32-bit xorshift step. The state must not be zero, as it would then stay zero. The top 24 bits
// scaled by 2^-24 give a float in [0, 1) without rounding up to 1.
struct Rng {
  uint32_t x;
  float next01() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return float(x >> 8) * (1.f / 16777216.f);
  }
  float range(float lo, float hi) { return lo + (hi - lo) * next01(); }
};

bool forward_pass(const TweenData& t, int64_t k) { return t.loop_type != LoopType::Yoyo || k % 2 == 0; }

}  // namespace

// A sequence has no target of its own; it ends through child_died() when its tween steps are gone.
// A value tween without an owner is never dropped here.
bool Tweens::Impl::target_alive(const TweenData& t) const {
  switch (t.kind) {
    case TweenKind::Sequence:
      return true;
    case TweenKind::Value:
      return !t.value_owner || behaviour_alive(t.value_owner);
    default:
      return node_slots().get(t.node) != nullptr;
  }
}

// An endless loop counts as one pass, which gives a sequence a finite length to place it in. Delay
// 0.5 with three loops of 0.2 spans 1.1; the delay is not repeated per loop.
double Tweens::Impl::span(const TweenData& t) const {
  const double length = t.kind == TweenKind::Sequence ? t.seq_length : t.duration;
  return t.delay + length * (t.loops > 0 ? t.loops : 1);
}

int Tweens::Impl::current_loop(const TweenData& t) const {
  const double length = t.kind == TweenKind::Sequence ? t.seq_length : t.duration;
  if (length <= 0 || t.elapsed <= t.delay) return 0;
  // The epsilon moves a time that is a hair short of a loop boundary into the next loop. The cap
  // below keeps the conversion to int in range.
  const double k = std::floor((t.elapsed - t.delay) / length + kTweenEpsilon);
  return k >= 2e9 ? 2000000000 : int(k);
}

// A longer or shorter nested sequence changes the length of the one holding it, so the
// recomputation climbs the parents until a top-level sequence is done. Index 0 is the null slot
// and also ends the climb.
void Tweens::Impl::recompute_length(uint32_t seq) {
  for (uint32_t s = seq; s != 0;) {
    TweenData& q = at(s);
    double len = 0;
    for (const SeqStep& st : q.steps)
      len = std::max(len, st.at + (st.kind == SeqStep::Tween ? span(at(st.tween)) : st.length));
    q.seq_length = len;
    s = q.nested ? q.parent : 0;
  }
}

// --- values ----------------------------------------------------------------------------------

void Tweens::Impl::capture(TweenData& t) {
  SceneNode* n = node_slots().get(t.node);
  auto scalar = [&](float current) {
    const float s = t.has_from ? t.from : current;
    float e = t.relative ? s + t.to.x : t.to.x;
    // The end is stored unwrapped so that plain interpolation takes the short way: start 350 and
    // target 10 give an end of 370. write_final() then replaces 370 by 10.
    if ((t.kind == TweenKind::RotateZ || t.kind == TweenKind::RotateY) && t.rotate_mode == RotateMode::Shortest)
      e = s + shortest_delta(s, e);
    t.start = {s, 0, 0};
    t.end = {e, 0, 0};
  };
  auto vec = [&](Vec3 current) {
    Vec3 s = current;
    if (t.has_from) {
      if (t.axes & 1) s.x = t.from;
      if (t.axes & 2) s.y = t.from;
      if (t.axes & 4) s.z = t.from;
    }
    // Axes outside the mask keep end equal to start, so they carry no change; write() leaves them
    // alone on the node as well.
    Vec3 e = s;
    if (t.axes & 1) e.x = t.relative ? s.x + t.to.x : t.to.x;
    if (t.axes & 2) e.y = t.relative ? s.y + t.to.y : t.to.y;
    if (t.axes & 4) e.z = t.relative ? s.z + t.to.z : t.to.z;
    t.start = s;
    t.end = e;
  };
  switch (t.kind) {
    case TweenKind::Move:
      vec(n->local_position);
      break;
    case TweenKind::Scale:
      vec(n->local_scale);
      break;
    case TweenKind::RotateZ:
      scalar(n->local_euler.z);
      break;
    case TweenKind::RotateY:
      scalar(n->local_euler.y);
      break;
    case TweenKind::Fade:
      scalar(n->sprite() ? n->sprite()->color.a : n->text() ? n->text()->color.a : 1.f);
      break;
    case TweenKind::Fill:
      scalar(n->fill() ? n->fill()->fill_amount : 1.f);
      break;
    case TweenKind::Value:
      // There is no property to read back, so the stored from value serves as the current one.
      scalar(t.from);
      break;
    case TweenKind::Shake: {
      t.start = t.end = n->local_position;
      // Turning points alternate roughly across the start (180° ± randomness), shrinking when
      // fading out; the last one is the start itself.
      const int count = std::max(2, int(float(t.vibrato) * t.duration));
      // The whole path is drawn here from the tween's own seed, so it does not depend on frame
      // lengths or on other shakes running at the same time.
      Rng rng{t.seed};
      float angle = rng.range(0, 360);
      t.path.clear();
      for (int i = 0; i < count - 1; ++i) {
        if (i > 0) angle = angle - 180 + rng.range(-t.randomness, t.randomness);
        const float rad = angle * 0.017453292519943295f;
        // With vibrato 10 and a duration of 0.5 there are 5 points: the first four have magnitudes
        // 1, 0.8, 0.6 and 0.4, and the zero point added after the loop brings the node back.
        const float mag = t.fade_out ? float(count - i) / float(count) : 1.f;
        t.path.push_back({std::cos(rad) * t.strength.x * mag, std::sin(rad) * t.strength.y * mag,
                          rng.range(-1, 1) * t.strength.z * mag});
      }
      t.path.push_back({0, 0, 0});
      break;
    }
    case TweenKind::Sequence:
      break;
  }
}

// Offset along the shake path at progress u in [0, 1). Segment i lasts in proportion to i + 1, so
// the shakes slow down as they fade.
Vec3 Tweens::Impl::shake_offset(const TweenData& t, float u) const {
  const int n = int(t.path.size());
  const double total = double(n) * (n + 1) / 2;
  const double x = double(u) * total;
  int i = int((std::sqrt(8 * x + 1) - 1) / 2);
  // Rounding u to float can make it 1, which would give i = n, one past the last turning point.
  i = std::clamp(i, 0, n - 1);
  const double c0 = double(i) * (i + 1) / 2;
  const float s = float(std::clamp((x - c0) / double(i + 1), 0.0, 1.0));
  const Vec3 a = i == 0 ? Vec3{0, 0, 0} : t.path[size_t(i - 1)];
  return mix(a, t.path[size_t(i)], ease_value(t.ease, s));
}

void Tweens::Impl::write(TweenData& t, Vec3 v) {
  if (t.kind == TweenKind::Value) {
    if (t.setter) t.setter(v.x);
    return;
  }
  SceneNode* n = node_slots().get(t.node);
  if (!n) return;
  auto axes = [&](Vec3& dst) {
    if (t.axes & 1) dst.x = v.x;
    if (t.axes & 2) dst.y = v.y;
    if (t.axes & 4) dst.z = v.z;
  };
  switch (t.kind) {
    case TweenKind::Move:
      axes(n->local_position);
      break;
    case TweenKind::Scale:
      axes(n->local_scale);
      break;
    case TweenKind::RotateZ:
      n->local_euler.z = v.x;
      break;
    case TweenKind::RotateY:
      n->local_euler.y = v.x;
      break;
    case TweenKind::Fade:
      // A node with both a sprite and a text gets the same alpha on both, although capture() read
      // the start from the sprite alone.
      if (Sprite* s = n->sprite()) s->color.a = v.x;
      if (Text* tx = n->text()) tx->color.a = v.x;
      break;
    case TweenKind::Fill:
      if (FillImage* f = n->fill()) f->fill_amount = v.x;
      break;
    case TweenKind::Shake:
      n->local_position = v;
      break;
    default:
      break;
  }
}

// k is the zero-based loop number and u the progress inside that loop, before easing. A shake
// ignores k and repeats the same path in each loop.
void Tweens::Impl::write_loop(TweenData& t, double k, float u) {
  if (t.kind == TweenKind::Shake) {
    Vec3 v = t.start + shake_offset(t, u);
    if (t.snapping) v = {std::round(v.x), std::round(v.y), std::round(v.z)};
    write(t, v);
    return;
  }
  switch (t.loop_type) {
    case LoopType::Restart:
      write(t, mix(t.start, t.end, ease_value(t.ease, u)));
      break;
    case LoopType::Yoyo: {
      const bool back = std::fmod(k, 2.0) != 0;  // k may be past any integer type
      // The way back mirrors the curve in time: at u = 0.25 it shows the value the way there had
      // at 0.75.
      write(t, mix(t.start, t.end, ease_value(t.ease, back ? 1 - u : u)));
      break;
    }
    case LoopType::Incremental: {
      const Vec3 change = t.end - t.start;
      // Each loop begins where the one before ended: from 0 to 10, loop k = 2 runs from 20 to 30.
      const Vec3 a = t.start + change * float(k);
      write(t, mix(a, a + change, ease_value(t.ease, u)));
      break;
    }
  }
}

// Writes the end state without going through the curve. An even number of yoyo loops ends on the
// start value; three incremental loops from 0 to 10 end on 30.
void Tweens::Impl::write_final(TweenData& t) {
  if (t.kind == TweenKind::Shake) {
    write(t, t.start);
    return;
  }
  const int64_t last = t.loops > 0 ? t.loops - 1 : 0;
  if (t.loop_type == LoopType::Yoyo && last % 2 != 0) {
    write(t, t.start);
  } else if (t.loop_type == LoopType::Incremental && last > 0) {
    write(t, t.start + (t.end - t.start) * float(last + 1));
  } else if ((t.kind == TweenKind::RotateZ || t.kind == TweenKind::RotateY) && t.rotate_mode == RotateMode::Shortest &&
             !t.relative) {
    write(t, {t.to.x, 0, 0});  // the literal target, not the unwrapped angle it was reached by
  } else {
    write(t, t.end);
  }
}

// --- stepping ------------------------------------------------------------------------------

bool Tweens::Impl::go(uint32_t i, double e, bool fire) {
  // Tweens sit behind unique_ptr in the pool, so this reference stays valid when a callback
  // creates tweens and the pool grows.
  TweenData& t = at(i);
  return t.kind == TweenKind::Sequence ? go_sequence(i, e, fire) : go_simple(t, e);
}

// e is an absolute time, not a step, and may be smaller than the last one when an enclosing
// sequence rewinds. Returns true once the end value has been written.
bool Tweens::Impl::go_simple(TweenData& t, double e) {
  t.elapsed = e;
  if (e < t.delay - kTweenEpsilon) {
    if (t.started) write(t, t.start);  // rewound into the delay by an enclosing sequence
    return false;
  }
  if (!t.started) {
    capture(t);
    t.started = true;
  }
  const double run = std::max(0.0, e - t.delay);
  const int loops = t.nested && t.loops < 0 ? 1 : t.loops;
  // A zero duration must end here, since the divisions by duration below would fail. The epsilon
  // lets a sum of frame steps that falls just short still count as the end.
  if (t.duration <= 0 || (loops > 0 && run >= double(t.duration) * loops - kTweenEpsilon)) {
    write_final(t);
    return true;
  }
  // With duration 0.3 and run 0.7, k is 2 and u is about 0.33. Exactly on a loop boundary the
  // value is that of the next loop's beginning.
  const double k = std::floor(run / t.duration);
  const float u = float(std::clamp((run - k * t.duration) / t.duration, 0.0, 1.0));
  write_loop(t, k, u);
  return false;
}

// Clears only the once-per-pass marks, also inside nested sequences; elapsed times and captured
// start values stay.
void Tweens::Impl::reset_pass_flags(TweenData& s) {
  for (SeqStep& st : s.steps) {
    st.fired = false;
    if (st.kind != SeqStep::Tween) continue;
    TweenData& c = at(st.tween);
    c.complete_fired = false;
    if (c.kind == TweenKind::Sequence) reset_pass_flags(c);
  }
}

bool Tweens::Impl::go_sequence(uint32_t i, double e, bool fire) {
  TweenData& s = at(i);
  s.elapsed = e;
  // Once started, a time inside the delay is not skipped: run becomes 0, and the steps are swept
  // back to their beginning.
  if (e < s.delay - kTweenEpsilon && !s.started) return false;
  if (!s.started) {
    s.started = true;
    s.pass = 0;
    s.pos = 0;
    reset_pass_flags(s);
  }
  const double len = s.seq_length;
  const int loops = s.nested && s.loops < 0 ? 1 : s.loops;
  const double run = std::max(0.0, e - s.delay);
  // With no length, all steps stand at time 0, and one sweep runs them. This also keeps the
  // divisions by len below away from zero.
  if (len <= 0) {
    sweep(i, 0, 0, fire);
    return true;
  }
  const bool finished = loops > 0 && run >= len * loops - kTweenEpsilon;
  int64_t k;
  double p;
  if (finished) {
    k = loops - 1;
    // The last pass of a back-and-forth with an even loop count runs backwards, so it ends at
    // position 0 rather than len.
    p = forward_pass(s, k) ? len : 0;
  } else {
    // Capped so that an absurd time step (1e30 s, infinity) still gives a pass number.
    k = int64_t(std::min(std::floor(run / len), kMaxPassNumber));
    const double local = std::clamp(run - double(k) * len, 0.0, len);
    p = forward_pass(s, k) ? local : len - local;
  }
  // Easing bends the position of the whole sequence, on top of each step's own ease. Curves that
  // overshoot are clamped to the sequence's range, and Linear avoids the rounding to float.
  const auto eased = [&](double q) {
    return s.ease == Ease::Linear ? q : std::clamp(len * ease_value(s.ease, float(q / len)), 0.0, len);
  };
  // At a back-and-forth turn the callbacks standing on the turning point already fired.
  const auto turn = [&](double point) {
    for (SeqStep& st : s.steps)
      if (st.kind == SeqStep::Callback && std::fabs(st.at - point) <= kTweenEpsilon) st.fired = true;
  };
  const auto begin_of = [&](int64_t kk) { return forward_pass(s, kk) ? 0.0 : len; };
  const auto end_of = [&](int64_t kk) { return forward_pass(s, kk) ? len : 0.0; };
  const double target = eased(p);

  // An eased position can move backwards even within one pass; sweep() picks its direction from
  // the two positions.
  if (k == s.pass) {
    sweep(i, s.pos, target, fire);
  } else if (k > s.pass) {
    // The pass left open by the last step is played to its end first, so its remaining callbacks
    // and end values are not lost.
    sweep(i, s.pos, end_of(s.pass), fire);
    int64_t first = s.pass + 1;
    // Skipping an even number of passes keeps the direction. For first = 1 and k = 100, k - 64 is
    // 36, an odd distance away, so replay begins at pass 35, which runs backwards like pass 1.
    if (k - first > kMaxPassesPerStep) first = k - kMaxPassesPerStep - ((k - kMaxPassesPerStep - first) & 1);
    for (int64_t kk = first; kk <= k && s.alive; ++kk) {
      // A restart pass rewinds every step to its start first; a back-and-forth pass turns round.
      if (s.loop_type != LoopType::Yoyo) sweep(i, len, 0, false);
      // Must come after the rewind, because a silent sweep also marks the callbacks it crosses as
      // fired, and before turn(), whose marks it would wipe out.
      reset_pass_flags(s);
      if (s.loop_type == LoopType::Yoyo) turn(begin_of(kk));
      if (s.alive) sweep(i, begin_of(kk), kk == k ? target : end_of(kk), fire);
    }
  } else {
    // Played backwards by an enclosing back-and-forth sequence.
    sweep(i, s.pos, begin_of(s.pass), fire);
    int64_t first = s.pass - 1;
    if (first - k > kMaxPassesPerStep) first = k + kMaxPassesPerStep + ((first - k - kMaxPassesPerStep) & 1);
    for (int64_t kk = first; kk >= k && s.alive; --kk) {
      if (s.loop_type != LoopType::Yoyo) sweep(i, 0, len, false);
      reset_pass_flags(s);
      if (s.loop_type == LoopType::Yoyo) turn(end_of(kk));
      if (s.alive) sweep(i, end_of(kk), kk == k ? target : begin_of(kk), fire);
    }
  }
  s.pass = k;
  s.pos = target;
  return finished;
}

// Brings the steps to position `to`. Forward goes in step order and backward in reverse: for moves
// 0 to 5 and then 5 to 10 on one node, rewinding writes 5 and then 0, while the other order would
// leave 5.
void Tweens::Impl::sweep(uint32_t seq, double from, double to, bool fire) {
  TweenData& s = at(seq);
  const auto fire_step = [&](SeqStep& st) {
    // Marked before the call and even when fire is false, so a callback that is skipped or whose
    // owner is gone is not tried again in this pass.
    st.fired = true;
    if (fire && st.fn && (!st.owner || behaviour_alive(st.owner))) st.fn();
  };
  if (to >= from) {
    for (size_t j = 0; j < s.steps.size() && s.alive; ++j) {
      SeqStep& st = s.steps[j];
      if (st.at > to + kTweenEpsilon) break;
      if (st.kind == SeqStep::Callback) {
        if (!st.fired) fire_step(st);
      } else if (st.kind == SeqStep::Tween) {
        TweenData& c = at(st.tween);
        if (!c.alive) continue;
        // Clamping drives a step that was passed over to its exact end: at 0.5 with span 0.3,
        // position 1.0 gives local time 0.3, not 0.5.
        const double local = std::clamp(to - st.at, 0.0, span(c));
        // A finished step is not written again, so it does not overwrite a later step on the same
        // property. An unstarted one still has to run, even if its span is 0 and the times match.
        if (c.started && local == c.elapsed) continue;
        nested_go(st.tween, local, fire);
      }
    }
  } else {
    for (size_t j = s.steps.size(); j-- > 0 && s.alive;) {
      SeqStep& st = s.steps[j];
      if (st.kind == SeqStep::Callback) {
        if (!st.fired && st.at >= to - kTweenEpsilon && st.at <= from + kTweenEpsilon) fire_step(st);
      } else if (st.kind == SeqStep::Tween) {
        TweenData& c = at(st.tween);
        // A step that never started has no captured start value to go back to.
        if (!c.alive || !c.started) continue;
        const double local = std::clamp(to - st.at, 0.0, span(c));
        if (local == c.elapsed) continue;
        nested_go(st.tween, local, fire);
      }
    }
  }
}

void Tweens::Impl::nested_go(uint32_t i, double local, bool fire) {
  TweenData& c = at(i);
  // The node or owner can vanish while the sequence runs. The step is then counted out of its
  // parent, which may end the sequence.
  if (!target_alive(c)) {
    mark_dead(i);
    child_died(i);
    return;
  }
  const bool done = go(i, local, fire);
  // A setter may have killed the step during go(), hence the check of alive. The mark is set on
  // silent sweeps too, so completion counts once per pass.
  if (done && c.alive && !c.complete_fired) {
    c.complete_fired = true;
    if (fire) fire_complete(c);
  }
}

void Tweens::Impl::advance(uint32_t i, double dt) {
  TweenData& t = at(i);
  if (!target_alive(t)) {
    mark_dead(i);
    return;
  }
  const bool done = go(i, t.elapsed + dt, true);
  if (done && t.alive) {
    // Marked dead before the callback, so on_complete already sees the tween as inactive, and
    // killing it from there does nothing.
    mark_dead(i);
    fire_complete(t);
  }
}

// --- killing -------------------------------------------------------------------------------

void Tweens::Impl::fire_complete(TweenData& t) {
  if (t.on_complete && (!t.complete_bound || behaviour_alive(t.complete_owner))) t.on_complete();
}

// Kills the steps of a sequence along with it. Only a top-level tween is queued for reclaiming,
// and the early return keeps it from being queued twice.
void Tweens::Impl::mark_dead(uint32_t i) {
  TweenData& t = at(i);
  if (!t.alive) return;
  t.alive = false;
  for (const SeqStep& st : t.steps)
    if (st.kind == SeqStep::Tween) mark_dead(st.tween);
  if (!t.nested) reclaim.push_back(i);
}

// A sequence dies with its last tween step (killed, or its node destroyed): nothing it could
// still animate is left.
void Tweens::Impl::child_died(uint32_t child) {
  // Expects the child to be marked dead already. Each parent loses one live step; the climb stops
  // at the first that has others left or is dead itself, so an emptied nested sequence can end its
  // parents too.
  for (uint32_t c = child; at(c).nested;) {
    const uint32_t p = at(c).parent;
    TweenData& s = at(p);
    if (!s.alive || --s.live_tween_steps > 0) return;
    mark_dead(p);
    c = p;
  }
}

void Tweens::Impl::kill(uint32_t i, bool complete) {
  TweenData& t = at(i);
  if (!t.alive) return;
  // Setters and on_complete can run below, so depth stays raised until the matching leave().
  enter();
  if (complete && target_alive(t)) {
    // Completing an endless tween finishes the loop it is in.
    if (t.loops < 0) t.loops = t.nested ? 1 : current_loop(t) + 1;
    // Goes straight to the end with nested callbacks silenced. An endless tween of duration 1 at
    // elapsed 2.4 is in loop 2, so its count became 3 and it lands on time 3.
    go(i, span(t), false);
    // A setter may have killed the tween, or a sequence may have lost its last live step during
    // go(); on_complete is then not run.
    if (t.alive) {
      mark_dead(i);
      fire_complete(t);
    }
  } else {
    mark_dead(i);
  }
  if (t.nested) child_died(i);
  leave();
}

// Returns the number of tweens killed, not counting sequences. Steps on other nodes keep running,
// and the loop stops early when losing its last live step kills the sequence.
int Tweens::Impl::kill_on_node(uint32_t i, Handle node, bool complete) {
  TweenData& t = at(i);
  if (!t.alive) return 0;
  if (t.kind != TweenKind::Sequence) {
    if (t.node != node) return 0;
    kill(i, complete);
    return 1;
  }
  int n = 0;
  for (size_t j = 0; j < t.steps.size() && t.alive; ++j)
    if (t.steps[j].kind == SeqStep::Tween) n += kill_on_node(t.steps[j].tween, node, complete);
  return n;
}

// Looks through nested sequences as well. A live step that is still waiting for its turn or its
// delay already counts.
bool Tweens::Impl::on_node(uint32_t i, Handle node) const {
  const TweenData& t = at(i);
  if (!t.alive) return false;
  if (t.kind != TweenKind::Sequence) return t.node == node;
  for (const SeqStep& st : t.steps)
    if (st.kind == SeqStep::Tween && on_node(st.tween, node)) return true;
  return false;
}

}  // namespace lk
