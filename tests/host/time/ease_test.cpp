/*
 * Pins down the easing curves through three routes: name lookup with ease_from_name, evaluation
 * with ease_value, and the replaceable default behind Ease::Default. The first test sweeps a table
 * of names for exact ends, the second compares known values and mirror relations within families,
 * and the third covers failed lookups and the default. That default is shared state, so a test
 * that changes it has to put it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/time/tween.h"

namespace lk::test {
namespace {

// Linear plus ten families in In, Out and InOut form, 31 names. Default is left out because it
// stands for another curve.
const char* const kCurves[] = {
    "Linear",    "InSine",     "OutSine",    "InOutSine",    "InQuad",     "OutQuad",   "InOutQuad",   "InCubic",
    "OutCubic",  "InOutCubic", "InQuart",    "OutQuart",     "InOutQuart", "InQuint",   "OutQuint",    "InOutQuint",
    "InExpo",    "OutExpo",    "InOutExpo",  "InCirc",       "OutCirc",    "InOutCirc", "InBack",      "OutBack",
    "InOutBack", "InElastic",  "OutElastic", "InOutElastic", "InBounce",   "OutBounce", "InOutBounce",
};

// EXPECT_TRUE records a failed lookup but does not stop the test, which then goes on with
// Ease::Default.
Ease parse(const char* name) {
  Ease e = Ease::Default;
  EXPECT_TRUE(ease_from_name(name, e)) << name;
  return e;
}

TEST(Ease, EveryCurveIsPinnedAtBothEndsAndContinuousNearThem) {
  for (const char* name : kCurves) {
    const Ease e = parse(name);
    EXPECT_EQ(ease_value(e, 0), 0.f) << name;
    EXPECT_EQ(ease_value(e, 1), 1.f) << name;
    // Outside [0, 1] and NaN clamp to the ends.
    EXPECT_EQ(ease_value(e, -0.5f), 0.f) << name;
    EXPECT_EQ(ease_value(e, 7.f), 1.f) << name;
    EXPECT_EQ(ease_value(e, NAN), 0.f) << name;
    // No jump right next to the pinned ends (a curve that misses 0 or 1 would show one here).
    EXPECT_NEAR(ease_value(e, 1e-6f), 0, 0.01f) << name;
    EXPECT_NEAR(ease_value(e, 1 - 1e-6f), 1, 0.01f) << name;
  }
}

TEST(Ease, KnownMidpointsAndSymmetry) {
  struct Case {
    const char* name;
    float t, value;
  };
  // InOutQuad at 0.25 is 2 × 0.25² = 0.125, InSine at 1/3 is 1 − cos 30° = 0.133975, and InExpo at
  // 0.5 is 2^−5 = 0.03125.
  const Case cases[] = {
      {"Linear", 0.3f, 0.3f},         {"InQuad", 0.5f, 0.25f},        {"OutQuad", 0.5f, 0.75f},
      {"InCubic", 0.5f, 0.125f},      {"OutCubic", 0.5f, 0.875f},     {"InOutQuad", 0.25f, 0.125f},
      {"InSine", 1.f / 3, 0.133975f}, {"OutBounce", 0.5f, 0.765625f}, {"InExpo", 0.5f, 0.03125f},
  };
  for (const Case& c : cases) EXPECT_NEAR(ease_value(parse(c.name), c.t), c.value, 1e-5f) << c.name << " at " << c.t;
  // In-out curves are point-symmetric about (0.5, 0.5); Out is In mirrored.
  for (const char* family : {"Sine", "Quad", "Cubic", "Quart", "Quint", "Expo", "Circ", "Back", "Elastic", "Bounce"}) {
    const Ease io = parse(("InOut" + std::string(family)).c_str());
    const Ease in = parse(("In" + std::string(family)).c_str());
    const Ease out = parse(("Out" + std::string(family)).c_str());
    // The samples lie below 0.5 and their partners 1 − t above it, so both halves of an in-out
    // curve are used.
    for (float t : {0.1f, 0.3f, 0.45f}) {
      EXPECT_NEAR(ease_value(io, t) + ease_value(io, 1 - t), 1, 1e-5f) << family << " at " << t;
      EXPECT_NEAR(ease_value(out, t), 1 - ease_value(in, 1 - t), 1e-5f) << family << " at " << t;
    }
  }
  EXPECT_LT(ease_value(parse("InBack"), 0.2f), 0);  // back curves overshoot
  EXPECT_GT(ease_value(parse("OutBack"), 0.8f), 1);
}

TEST(Ease, NamesAndTheDefault) {
  Ease e = Ease::Linear;
  EXPECT_FALSE(ease_from_name("outquad", e));
  EXPECT_FALSE(ease_from_name("", e));
  EXPECT_FALSE(ease_from_name(nullptr, e));
  EXPECT_EQ(e, Ease::Linear);  // untouched on failure
  EXPECT_TRUE(ease_from_name("OutBack", e));
  EXPECT_EQ(e, Ease::OutBack);

  EXPECT_EQ(default_ease(), Ease::OutQuad);
  EXPECT_EQ(ease_value(Ease::Default, 0.5f), 0.75f);
  set_default_ease(Ease::InCubic);
  EXPECT_EQ(ease_value(Ease::Default, 0.5f), 0.125f);
  // Passing Default also leaves OutQuad in place for later tests.
  set_default_ease(Ease::Default);  // not a curve of its own: back to the start value
  EXPECT_EQ(default_ease(), Ease::OutQuad);
}

}  // namespace
}  // namespace lk::test
