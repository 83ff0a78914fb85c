// Easing curves. Every curve is pinned to 0 and 1 at its ends, so a tween that reaches its last
// step writes its end value exactly whatever the curve's floating-point behaviour near t = 1.
#include <cmath>
#include <cstring>

#include "host/time/tween.h"

namespace lk {
namespace {

constexpr float kPi = 3.14159265358979f;
// Sets how far the Back curves pull back: in_back stays below 0 until t is about 0.63 and dips to
// about -0.1.
constexpr float kBack = 1.70158f;
// With this larger constant the dip is about -0.2, which in_out halves to about -0.1, matching the
// depth of in_back.
constexpr float kBackInOut = kBack * 1.525f;

// Shared by the whole process. ease_value reads it at each Default evaluation, so a change takes
// effect from the next one.
Ease g_default_ease = Ease::OutQuad;

// Four parabolas of equal curvature that meet at the value 1. Each offset centres an arc and each
// added constant is its lowest point: at t = 2 / d the second arc ends with 0.25 + 0.75 = 1 and
// the third starts with 0.0625 + 0.9375 = 1.
float out_bounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Plays the In curve at double speed and half height, then the same curve turned about the
// midpoint. With in_quad, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
float in_out(float t, float (*in)(float)) { return t < 0.5f ? in(2 * t) * 0.5f : 1 - in(2 - 2 * t) * 0.5f; }

float in_sine(float t) { return 1 - std::cos(t * kPi * 0.5f); }
float in_quad(float t) { return t * t; }
float in_cubic(float t) { return t * t * t; }
float in_quart(float t) { return t * t * t * t; }
float in_quint(float t) { return t * t * t * t * t; }
// Gives about 0.001 at t = 0, not 0; the pinning in ease_value hides that small step.
float in_expo(float t) { return std::pow(2.f, 10 * (t - 1)); }
float in_circ(float t) { return 1 - std::sqrt(1 - t * t); }
float in_back(float t) { return t * t * ((kBack + 1) * t - kBack); }
// A function of its own because in_out takes a plain pointer to a one-argument curve, which leaves
// no way to pass the constant.
float in_back_io(float t) { return t * t * ((kBackInOut + 1) * t - kBackInOut); }
float in_elastic(float t) { return -std::pow(2.f, 10 * (t - 1)) * std::sin((t - 1.075f) * (2 * kPi) / 0.3f); }
float in_bounce(float t) { return 1 - out_bounce(1 - t); }

// Out curves are the mirrored In curves: out(t) = 1 - in(1 - t).
float mirror(float t, float (*in)(float)) { return 1 - in(1 - t); }

struct Named {
  const char* name;
  Ease ease;
};

// ease_from_name matches these strings exactly, including case. A new curve needs an entry here as
// well as a case in ease_value.
constexpr Named kNames[] = {
    {"Default", Ease::Default},
    {"Linear", Ease::Linear},
    {"InSine", Ease::InSine},
    {"OutSine", Ease::OutSine},
    {"InOutSine", Ease::InOutSine},
    {"InQuad", Ease::InQuad},
    {"OutQuad", Ease::OutQuad},
    {"InOutQuad", Ease::InOutQuad},
    {"InCubic", Ease::InCubic},
    {"OutCubic", Ease::OutCubic},
    {"InOutCubic", Ease::InOutCubic},
    {"InQuart", Ease::InQuart},
    {"OutQuart", Ease::OutQuart},
    {"InOutQuart", Ease::InOutQuart},
    {"InQuint", Ease::InQuint},
    {"OutQuint", Ease::OutQuint},
    {"InOutQuint", Ease::InOutQuint},
    {"InExpo", Ease::InExpo},
    {"OutExpo", Ease::OutExpo},
    {"InOutExpo", Ease::InOutExpo},
    {"InCirc", Ease::InCirc},
    {"OutCirc", Ease::OutCirc},
    {"InOutCirc", Ease::InOutCirc},
    {"InBack", Ease::InBack},
    {"OutBack", Ease::OutBack},
    {"InOutBack", Ease::InOutBack},
    {"InElastic", Ease::InElastic},
    {"OutElastic", Ease::OutElastic},
    {"InOutElastic", Ease::InOutElastic},
    {"InBounce", Ease::InBounce},
    {"OutBounce", Ease::OutBounce},
    {"InOutBounce", Ease::InOutBounce},
};

}  // namespace

// Input is clamped to 0..1 but the result is not: Back and Elastic curves leave that range on the
// way.
float ease_value(Ease e, float t) {
  // NaN fails both comparisons and is treated as the start.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  switch (e) {
    case Ease::Default:
      // The fallback keeps the recursion to one level, since a stored Default would call itself
      // without end.
      return ease_value(g_default_ease == Ease::Default ? Ease::OutQuad : g_default_ease, t);
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return in_sine(t);
    case Ease::OutSine:
      // Same as mirroring in_sine, because 1 - in_sine(1 - t) reduces to this sine; OutQuad below
      // is shortened in the same way.
      return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine:
      return 0.5f * (1 - std::cos(kPi * t));
    case Ease::InQuad:
      return in_quad(t);
    case Ease::OutQuad:
      return t * (2 - t);
    case Ease::InOutQuad:
      return in_out(t, in_quad);
    case Ease::InCubic:
      return in_cubic(t);
    case Ease::OutCubic:
      return mirror(t, in_cubic);
    case Ease::InOutCubic:
      return in_out(t, in_cubic);
    case Ease::InQuart:
      return in_quart(t);
    case Ease::OutQuart:
      return mirror(t, in_quart);
    case Ease::InOutQuart:
      return in_out(t, in_quart);
    case Ease::InQuint:
      return in_quint(t);
    case Ease::OutQuint:
      return mirror(t, in_quint);
    case Ease::InOutQuint:
      return in_out(t, in_quint);
    case Ease::InExpo:
      return in_expo(t);
    case Ease::OutExpo:
      return mirror(t, in_expo);
    case Ease::InOutExpo:
      return in_out(t, in_expo);
    case Ease::InCirc:
      return in_circ(t);
    case Ease::OutCirc:
      return mirror(t, in_circ);
    case Ease::InOutCirc:
      return in_out(t, in_circ);
    case Ease::InBack:
      return in_back(t);
    case Ease::OutBack:
      return mirror(t, in_back);
    case Ease::InOutBack:
      return in_out(t, in_back_io);
    case Ease::InElastic:
      return in_elastic(t);
    case Ease::OutElastic:
      return mirror(t, in_elastic);
    case Ease::InOutElastic:
      return in_out(t, in_elastic);
    case Ease::InBounce:
      return in_bounce(t);
    case Ease::OutBounce:
      // Here the Out curve is the base and in_bounce is its mirror, the reverse of the other
      // families.
      return out_bounce(t);
    case Ease::InOutBounce:
      return in_out(t, in_bounce);
  }
  return t;
}

void set_default_ease(Ease e) { g_default_ease = e == Ease::Default ? Ease::OutQuad : e; }

Ease default_ease() { return g_default_ease; }

// Leaves `out` untouched when the name is null or unknown, so a caller can preset its fallback
// there.
bool ease_from_name(const char* name, Ease& out) {
  if (!name) return false;
  for (const Named& n : kNames)
    if (std::strcmp(n.name, name) == 0) {
      out = n.ease;
      return true;
    }
  return false;
}

}  // namespace lk
