// Delayed calls: a member operation of a behaviour run after a delay in scaled seconds, once or
// repeating (first after `first`, then every `every`). A call is not cancelled or paused when its
// node deactivates; it is dropped when its behaviour is destroyed. Calls due at the same moment run
// in scheduling order. Values a call needs can be captured when it is scheduled:
//   invoke(this, &Global::mouse_enab_fun, 0.2f);
//   invoke(this, &Zoom_Touch::hide_show_time_fun, 3.0f, spot_ref, view_number);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "host/scene/behaviour.h"
#include "host/scene/registry.h"

namespace lk {

class DelayedCalls {
 public:
  struct Call {
    double due = 0;
    double interval = -1;  // < 0: once
    uint64_t seq = 0;
    Handle target;
    std::string name;
    std::function<void(Behaviour&)> fn;
  };

  void schedule(Behaviour& target, std::string name, double at, double interval, std::function<void(Behaviour&)> fn);
  // Cancels pending calls of `target` with `name` (all of the target's calls when name is empty).
  int cancel(const Behaviour& target, std::string_view name = {});
  bool pending(const Behaviour& target, std::string_view name) const;
  // Runs every call due at or before `now` (a call scheduled while running, due now, runs too).
  void run_due(double now);
  size_t size() const { return calls_.size(); }
  void clear() { calls_.clear(); }
  // Due time of the next call (infinity when none).
  double next_due() const;
  const std::vector<Call>& calls() const { return calls_; }

 private:
  std::vector<Call> calls_;  // kept as a binary heap on (due, seq)
  uint64_t next_seq_ = 1;
};

// Tolerance for "due": fixed steps such as 1/60 accumulate rounding, and a call due at 0.2 s must
// run on the frame whose clock reads 0.2 s.
inline constexpr double kDueEpsilon = 1e-6;

DelayedCalls& delayed_calls_of(Behaviour& b);
double scene_time_of(Behaviour& b);

template <class C>
void invoke(C* target, void (C::*fn)(), float delay) {
  delayed_calls_of(*target).schedule(*target, std::string(op_name(fn)), scene_time_of(*target) + delay, -1,
                                     [fn](Behaviour& b) { (static_cast<C&>(b).*fn)(); });
}

template <class C, class... A, class... V>
requires(sizeof...(A) > 0) void invoke(C* target, void (C::*fn)(A...), float delay, V&&... values) {
  auto args = std::make_tuple(std::decay_t<A>(std::forward<V>(values))...);
  delayed_calls_of(*target).schedule(
      *target, std::string(op_name(fn)), scene_time_of(*target) + delay, -1,
      [fn, args](Behaviour& b) { std::apply([&](auto&... a) { (static_cast<C&>(b).*fn)(a...); }, args); });
}

template <class C>
void invoke_repeating(C* target, void (C::*fn)(), float first, float every) {
  delayed_calls_of(*target).schedule(*target, std::string(op_name(fn)), scene_time_of(*target) + first,
                                     every > 0 ? every : 1e-4, [fn](Behaviour& b) { (static_cast<C&>(b).*fn)(); });
}

// Schedules a registered no-argument operation by name; false when the class has none.
bool invoke_by_name(Behaviour& target, std::string_view op, float delay);

template <class C, class... A>
int cancel_invoke(C* target, void (C::*fn)(A...)) {
  const std::string_view n = op_name(fn);
  return n.empty() ? 0 : delayed_calls_of(*target).cancel(*target, n);
}
inline int cancel_invokes(Behaviour* target) { return delayed_calls_of(*target).cancel(*target); }

template <class C, class... A>
bool is_invoking(C* target, void (C::*fn)(A...)) {
  return delayed_calls_of(*target).pending(*target, op_name(fn));
}

}  // namespace lk
