// Tween pool, handles and the public API. Slots live behind unique_ptr so a callback that creates
// tweens while others run never moves a tween that is being stepped; dead slots are reclaimed
// only once no callback is running, so a function object is never destroyed while it executes.
#include <algorithm>

#include "host/log.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/time/tween_impl.h"

namespace lk {

// Slot 0 is a placeholder that is never handed out, so a handle with index 0 can mean no tween.
Tweens::Impl::Impl() {
  pool.push_back(std::make_unique<TweenData>());
  pool.reserve(256);
  active.reserve(256);
}

// The generation check makes a handle from an earlier use of a slot resolve to null. A tween that
// has died but whose slot is not yet reclaimed is still returned, so callers test `alive`
// themselves.
TweenData* Tweens::Impl::get(Handle h) const {
  if (h.index == 0 || h.index >= pool.size()) return nullptr;
  TweenData& t = *pool[h.index];
  return t.used && t.gen == h.gen ? &t : nullptr;
}

// While a callback or walk is in progress (depth > 0) the new tween goes to `pending`, so `active`
// does not grow under the loop; leave merges it later. Growing the pool moves only the pointers,
// so references to other tweens stay valid.
uint32_t Tweens::Impl::create(TweenKind kind, Handle node) {
  uint32_t i;
  if (!free_slots.empty()) {
    i = free_slots.back();
    free_slots.pop_back();
  } else {
    i = uint32_t(pool.size());
    pool.push_back(std::make_unique<TweenData>());
  }
  TweenData& t = *pool[i];
  t.used = true;
  t.alive = true;
  t.kind = kind;
  t.node = node;
  t.ease = kind == TweenKind::Sequence ? Ease::Linear : Ease::Default;
  (depth > 0 ? pending : active).push_back(i);
  return i;
}

// Frees a sequence's child tweens before the sequence itself. The `used` test makes a second call
// for the same slot do nothing, which matters when a child is reached both through its parent and
// on its own.
void Tweens::Impl::free_slot(uint32_t i) {
  TweenData& t = *pool[i];
  if (!t.used) return;
  for (const SeqStep& s : t.steps)
    if (s.kind == SeqStep::Tween) free_slot(s.tween);
  // Reset field by field so the vectors keep their capacity for the next tween in this slot.
  const uint32_t gen = t.gen + 1;
  std::vector<Vec3> path = std::move(t.path);
  std::vector<SeqStep> steps = std::move(t.steps);
  path.clear();
  steps.clear();
  t = TweenData{};
  t.gen = gen == 0 ? 1 : gen;
  t.path = std::move(path);
  t.steps = std::move(steps);
  free_slots.push_back(i);
}

// Only the outermost call does the cleanup. Both lists are filtered before any slot is freed,
// because the filter reads `alive` and `nested` from the slots. Tweens adopted by a sequence leave
// the list here but keep their slot.
void Tweens::Impl::leave() {
  if (--depth > 0) return;
  const auto gone = [this](uint32_t i) { return !pool[i]->alive || pool[i]->nested; };
  active.erase(std::remove_if(active.begin(), active.end(), gone), active.end());
  for (uint32_t i : pending)
    if (!gone(i)) active.push_back(i);
  pending.clear();
  for (uint32_t i : reclaim) free_slot(i);
  reclaim.clear();
}

// --- TweenRef ------------------------------------------------------------------------------

struct TweenAccess {
  // Gives the free functions below access to the pool; a null owner yields null, so an empty
  // reference does nothing.
  static Tweens::Impl* impl(Tweens* t) { return t ? t->impl_.get() : nullptr; }
};

namespace {
// The TweenRef methods go through this check, so calling one on a finished, killed or empty
// reference has no effect and chaining still works.
TweenData* data(Tweens* owner, Handle h) {
  Tweens::Impl* impl = TweenAccess::impl(owner);
  TweenData* t = impl ? impl->get(h) : nullptr;
  return t && t->alive ? t : nullptr;
}
}  // namespace

TweenRef& TweenRef::ease(Ease e) {
  if (TweenData* t = data(owner_, h_)) t->ease = e;
  return *this;
}

TweenRef& TweenRef::delay(float seconds) {
  if (TweenData* t = data(owner_, h_)) {
    t->delay = seconds > 0 ? seconds : 0;
    // A nested tween's delay is part of the time it takes up in its sequence, so the parent's
    // length must be worked out again.
    if (t->nested) TweenAccess::impl(owner_)->recompute_length(t->parent);
  }
  return *this;
}

TweenRef& TweenRef::loops(int count, LoopType type) {
  if (TweenData* t = data(owner_, h_)) {
    // Counts are normalised: -5 is stored as -1, and 0 as 1.
    t->loops = count < 0 ? -1 : (count == 0 ? 1 : count);
    t->loop_type = type;
    if (t->nested) TweenAccess::impl(owner_)->recompute_length(t->parent);
  }
  return *this;
}

TweenRef& TweenRef::relative(bool on) {
  if (TweenData* t = data(owner_, h_)) t->relative = on;
  return *this;
}

TweenRef& TweenRef::from(float start) {
  if (TweenData* t = data(owner_, h_)) {
    t->has_from = true;
    t->from = start;
  }
  return *this;
}

// Replaces any earlier callback. `complete_bound` records that an owner was given, so a callback
// without an owner can be told from one whose owner has since been destroyed.
TweenRef& TweenRef::on_complete(Behaviour* owner, std::function<void()> fn) {
  if (TweenData* t = data(owner_, h_)) {
    t->on_complete = std::move(fn);
    t->complete_bound = owner != nullptr;
    t->complete_owner = owner ? owner->handle() : Handle{};
  }
  return *this;
}

void TweenRef::kill(bool complete) {
  if (data(owner_, h_)) TweenAccess::impl(owner_)->kill(h_.index, complete);
}

bool TweenRef::active() const { return data(owner_, h_) != nullptr; }

// --- SequenceRef ---------------------------------------------------------------------------

namespace {
enum class Place { Append, Join, Insert };

// Adopts tween `c` into sequence `s` at a time chosen by `place`; false when it cannot.
bool adopt(Tweens::Impl& impl, Handle sh, Handle ch, Place place, float at) {
  const uint32_t s = sh.index;
  TweenData* seq = impl.get(sh);
  TweenData* c = impl.get(ch);
  if (!seq || !seq->alive || seq->kind != TweenKind::Sequence || !c || !c->alive) return false;
  // Start times and total length are fixed once the sequence runs, so later additions are refused.
  if (seq->started) {
    log_warning("tween sequence: steps cannot be added once it runs");
    return false;
  }
  if (c->nested) {
    log_warning("tween sequence: the tween already belongs to a sequence");
    return false;
  }
  // Walks from the sequence up through its parents. Meeting the new child on the way means it
  // would end up inside itself, and a later walk through the steps would never end.
  for (uint32_t p = s;; p = impl.at(p).parent) {
    if (p == ch.index) {
      log_warning("tween sequence: a sequence cannot contain itself");
      return false;
    }
    if (!impl.at(p).nested) break;
  }
  // The child now belongs to the sequence: update skips nested tweens, and leave removes them from
  // the active list. Its progress is reset so that it plays from its beginning.
  c->nested = true;
  c->parent = s;
  c->started = false;
  c->elapsed = 0;
  SeqStep step;
  step.kind = SeqStep::Tween;
  step.tween = ch.index;
  // Append starts at the current end, Join at the start of the step added last. Appending spans of
  // 2 and 1 puts them at 0 and 2; joining a span of 3 then also starts at 2 and extends the length
  // from 3 to 5. An insert also moves `last_at`, so a following join lines up with it.
  step.at = place == Place::Append ? seq->seq_length : place == Place::Join ? seq->last_at : std::max(0.f, at);
  seq->last_at = step.at;
  seq->seq_length = std::max(seq->seq_length, step.at + impl.span(*c));
  ++seq->live_tween_steps;
  // Keeps the steps sorted by start time; upper_bound places a step after those with the same
  // time, so ties stay in the order they were added.
  auto pos = std::upper_bound(seq->steps.begin(), seq->steps.end(), step.at,
                              [](double v, const SeqStep& e) { return v < e.at; });
  seq->steps.insert(pos, std::move(step));
  return true;
}

// Adds an interval or callback at the current end. No existing step starts later than that, so
// push_back keeps the steps sorted.
bool add_plain_step(Tweens::Impl& impl, Handle h, SeqStep step) {
  TweenData* seq = impl.get(h);
  if (!seq || !seq->alive || seq->kind != TweenKind::Sequence) return false;
  if (seq->started) {
    log_warning("tween sequence: steps cannot be added once it runs");
    return false;
  }
  step.at = seq->seq_length;
  seq->last_at = step.at;
  seq->seq_length += step.length;
  seq->steps.push_back(std::move(step));
  return true;
}
}  // namespace

SequenceRef& SequenceRef::append(TweenRef t) {
  // Handles are indices into one pool, so a tween from another Tweens object is ignored rather
  // than looked up in the wrong pool.
  if (Tweens::Impl* impl = TweenAccess::impl(owner()); impl && t.owner() == owner())
    adopt(*impl, handle(), t.handle(), Place::Append, 0);
  return *this;
}

SequenceRef& SequenceRef::join(TweenRef t) {
  if (Tweens::Impl* impl = TweenAccess::impl(owner()); impl && t.owner() == owner())
    adopt(*impl, handle(), t.handle(), Place::Join, 0);
  return *this;
}

SequenceRef& SequenceRef::insert(float at, TweenRef t) {
  if (Tweens::Impl* impl = TweenAccess::impl(owner()); impl && t.owner() == owner())
    adopt(*impl, handle(), t.handle(), Place::Insert, at);
  return *this;
}

SequenceRef& SequenceRef::append_interval(float seconds) {
  SeqStep step;
  step.kind = SeqStep::Interval;
  step.length = seconds > 0 ? seconds : 0;
  if (Tweens::Impl* impl = TweenAccess::impl(owner())) add_plain_step(*impl, handle(), std::move(step));
  return *this;
}

SequenceRef& SequenceRef::append_callback(Behaviour* owner, std::function<void()> fn) {
  SeqStep step;
  step.kind = SeqStep::Callback;
  step.owner = owner ? owner->handle() : Handle{};
  step.fn = std::move(fn);
  // The qualified name is needed because the parameter `owner` hides the member function.
  if (Tweens::Impl* impl = TweenAccess::impl(TweenRef::owner())) add_plain_step(*impl, handle(), std::move(step));
  return *this;
}

// --- Tweens --------------------------------------------------------------------------------

Tweens::Tweens() : impl_(std::make_unique<Impl>()) {}
Tweens::~Tweens() = default;

namespace {
// `axes` is a bit mask of the components of `to` that count: 1 for x, 2 for y, 4 for z, 7 for all
// three. Negative and NaN durations become 0.
TweenRef make(Tweens* owner, Tweens::Impl& impl, TweenKind kind, SceneNode& n, Vec3 to, float duration,
              uint8_t axes = 7) {
  const uint32_t i = impl.create(kind, n.handle());
  TweenData& t = impl.at(i);
  t.to = to;
  t.duration = duration > 0 ? duration : 0;
  t.axes = axes;
  return TweenRef(owner, {i, t.gen});
}
}  // namespace

TweenRef Tweens::move(SceneNode& n, Vec3 to, float d) { return make(this, *impl_, TweenKind::Move, n, to, d); }
TweenRef Tweens::move_x(SceneNode& n, float to, float d) {
  return make(this, *impl_, TweenKind::Move, n, {to, 0, 0}, d, 1);
}
TweenRef Tweens::move_y(SceneNode& n, float to, float d) {
  return make(this, *impl_, TweenKind::Move, n, {0, to, 0}, d, 2);
}
TweenRef Tweens::move_z(SceneNode& n, float to, float d) {
  return make(this, *impl_, TweenKind::Move, n, {0, 0, to}, d, 4);
}
TweenRef Tweens::scale(SceneNode& n, Vec3 to, float d) { return make(this, *impl_, TweenKind::Scale, n, to, d); }
TweenRef Tweens::scale(SceneNode& n, float u, float d) { return make(this, *impl_, TweenKind::Scale, n, {u, u, u}, d); }
// Single-number targets travel in the x component of `to`; fill and the rotations below do the
// same.
TweenRef Tweens::fade(SceneNode& n, float a, float d) { return make(this, *impl_, TweenKind::Fade, n, {a, 0, 0}, d); }
TweenRef Tweens::fill(SceneNode& n, float a, float d) { return make(this, *impl_, TweenKind::Fill, n, {a, 0, 0}, d); }

TweenRef Tweens::rotate_z(SceneNode& n, float to, float d, RotateMode mode) {
  TweenRef r = make(this, *impl_, TweenKind::RotateZ, n, {to, 0, 0}, d);
  impl_->at(r.handle().index).rotate_mode = mode;
  return r;
}

TweenRef Tweens::rotate_y(SceneNode& n, float to, float d, RotateMode mode) {
  TweenRef r = make(this, *impl_, TweenKind::RotateY, n, {to, 0, 0}, d);
  impl_->at(r.handle().index).rotate_mode = mode;
  return r;
}

TweenRef Tweens::shake_position(SceneNode& n, float d, Vec3 strength, int vibrato, float randomness, bool snapping,
                                bool fade_out) {
  TweenRef r = make(this, *impl_, TweenKind::Shake, n, {}, d);
  TweenData& t = impl_->at(r.handle().index);
  t.strength = strength;
  // Out-of-range settings are corrected rather than refused: at least one vibration, and
  // randomness within 0 to 180.
  t.vibrato = vibrato > 0 ? vibrato : 1;
  t.randomness = std::clamp(randomness, 0.f, 180.f);
  t.snapping = snapping;
  t.fade_out = fade_out;
  // xorshift32: each shake takes the next seed, so a scene replays the same shakes.
  uint32_t& x = impl_->rng;
  // The state must not be zero, since xorshift would then return zero for good; set_seed turns 0
  // into 1 for that reason. From state 1 the next seed is 270369.
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  t.seed = x ? x : 1;
  return r;
}

// Has no node, only an optional owner for the setter. The start value is given here, so `has_from`
// is set at once.
TweenRef Tweens::value(Behaviour* owner, float from, float to, float d, std::function<void(float)> set) {
  const uint32_t i = impl_->create(TweenKind::Value, Handle{});
  TweenData& t = impl_->at(i);
  t.value_owner = owner ? owner->handle() : Handle{};
  t.has_from = true;
  t.from = from;
  t.to = {to, 0, 0};
  t.duration = d > 0 ? d : 0;
  t.setter = std::move(set);
  return TweenRef(this, {i, t.gen});
}

SequenceRef Tweens::sequence() {
  const uint32_t i = impl_->create(TweenKind::Sequence, Handle{});
  return SequenceRef(this, {i, impl_->at(i).gen});
}

void Tweens::set_seed(uint32_t seed) { impl_->rng = seed ? seed : 1; }

int Tweens::kill(SceneNode& n, bool complete) { return kill(n.handle(), complete); }

int Tweens::kill(Handle node, bool complete) {
  // Value tweens and sequences carry an empty node handle, which an empty argument could otherwise
  // match.
  if (!node) return 0;
  Impl& m = *impl_;
  m.enter();
  int killed = 0;
  // Index loops: completion callbacks may add tweens (they go to `pending`, which is walked too).
  for (size_t k = 0; k < m.active.size(); ++k) killed += m.kill_on_node(m.active[k], node, complete);
  for (size_t k = 0; k < m.pending.size(); ++k) killed += m.kill_on_node(m.pending[k], node, complete);
  m.leave();
  return killed;
}

// Searches `pending` too, so a tween created inside a callback counts before it has joined the
// active list.
bool Tweens::is_tweening(const SceneNode& n) const {
  for (uint32_t i : impl_->active)
    if (impl_->on_node(i, n.handle())) return true;
  for (uint32_t i : impl_->pending)
    if (impl_->on_node(i, n.handle())) return true;
  return false;
}

void Tweens::update(float dt) {
  // Time scale 0 freezes everything, zero-duration tweens included.
  if (!(dt > 0)) return;
  Impl& m = *impl_;
  m.enter();
  // Tweens created by callbacks during this loop wait in `pending` and take their first step at
  // the next update. The size and the `alive` flag are read again on each pass, so a tween killed
  // by an earlier callback is not stepped.
  for (size_t k = 0; k < m.active.size(); ++k) {
    const uint32_t i = m.active[k];
    if (m.at(i).alive && !m.at(i).nested) m.advance(i, dt);
  }
  m.leave();
}

// A sequence counts as one, however many tweens it holds, because nested tweens are left out.
size_t Tweens::running() const {
  size_t n = 0;
  for (uint32_t i : impl_->active) n += impl_->at(i).alive && !impl_->at(i).nested;
  for (uint32_t i : impl_->pending) n += impl_->at(i).alive && !impl_->at(i).nested;
  return n;
}

// Marks only top-level tweens; free_slot reaches the children of a sequence through its steps.
// When called from a callback, the slots are not freed until the outermost leave.
void Tweens::clear() {
  Impl& m = *impl_;
  m.enter();
  for (uint32_t i : m.active)
    if (m.at(i).alive && !m.at(i).nested) m.mark_dead(i);
  for (uint32_t i : m.pending)
    if (m.at(i).alive && !m.at(i).nested) m.mark_dead(i);
  m.leave();
}

}  // namespace lk
