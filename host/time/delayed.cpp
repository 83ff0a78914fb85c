/*
 * Holds the pending calls of many behaviours in one binary heap, ordered by due time and then by
 * scheduling number. Scheduling pushes, run_due pops from the front, and cancelling rebuilds the
 * heap. An entry keeps a handle to its behaviour, not a pointer, so a call whose target has gone
 * stays queued until it comes due and is dropped then.
 */
#include "host/time/delayed.h"

#include <algorithm>
#include <limits>

#include "host/log.h"
#include "host/scene/scene.h"

namespace lk {
namespace {
// Min-heap on (due, seq): std heap functions build a max-heap, so the comparison is inverted.
struct Later {
  bool operator()(const DelayedCalls::Call& a, const DelayedCalls::Call& b) const {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
};
}  // namespace

void DelayedCalls::schedule(Behaviour& target, std::string name, double at, double interval,
                            std::function<void(Behaviour&)> fn) {
  if (name.empty()) log_warning("delayed call of an unregistered operation on " + target.class_name());
  calls_.push_back({at, interval, next_seq_++, target.handle(), std::move(name), std::move(fn)});
  std::push_heap(calls_.begin(), calls_.end(), Later{});
}

int DelayedCalls::cancel(const Behaviour& target, std::string_view name) {
  const size_t before = calls_.size();
  calls_.erase(
      std::remove_if(calls_.begin(), calls_.end(),
                     [&](const Call& c) { return c.target == target.handle() && (name.empty() || c.name == name); }),
      calls_.end());
  // Erasing from the middle breaks the heap order, so it is rebuilt before the next pop.
  std::make_heap(calls_.begin(), calls_.end(), Later{});
  return int(before - calls_.size());
}

bool DelayedCalls::pending(const Behaviour& target, std::string_view name) const {
  for (const Call& c : calls_)
    if (c.target == target.handle() && (name.empty() || c.name == name)) return true;
  return false;
}

double DelayedCalls::next_due() const {
  return calls_.empty() ? std::numeric_limits<double>::infinity() : calls_.front().due;
}

void DelayedCalls::run_due(double now) {
  while (!calls_.empty() && calls_.front().due <= now + kDueEpsilon) {
    std::pop_heap(calls_.begin(), calls_.end(), Later{});
    // Moved out of the heap before it runs, because the function may schedule or cancel calls and
    // so reallocate or reorder calls_.
    Call c = std::move(calls_.back());
    calls_.pop_back();
    Behaviour* b = behaviour_slots().get(c.target);
    if (!b || b->destroyed()) continue;  // dropped: its behaviour is gone
    // The next due time counts from the last one, not from now, so a long frame catches up: due at
    // 1.0 with interval 0.5 and now 2.2, the call runs for 1.0, 1.5 and 2.0 and stays queued for
    // 2.5.
    if (c.interval >= 0) {
      // Re-arm before running, so the call can cancel itself.
      Call next{c.due + c.interval, c.interval, next_seq_++, c.target, c.name, c.fn};
      calls_.push_back(std::move(next));
      std::push_heap(calls_.begin(), calls_.end(), Later{});
    }
    c.fn(*b);
  }
}

DelayedCalls& delayed_calls_of(Behaviour& b) { return b.scene().delayed(); }
double scene_time_of(Behaviour& b) { return b.scene().clock().time; }

bool invoke_by_name(Behaviour& target, std::string_view op, float delay) {
  const ClassInfo* info = target.class_info();
  const OpInfo* o = info ? info->op(op) : nullptr;
  if (!o || !o->call) return false;
  auto call = o->call;
  delayed_calls_of(target).schedule(target, std::string(op), scene_time_of(target) + delay, -1,
                                    [call](Behaviour& b) { call(b); });
  return true;
}

}  // namespace lk
