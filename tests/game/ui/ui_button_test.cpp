/*
 * Loads a small scene from JSON into a headless host and presses a button in it, to pin down when
 * UI_Button fires and what it changes on the way. The button's on_click is bound to a counting
 * behaviour on another node, so a click shows up as a number. Each test gets a host and scene of
 * its own, while the count is static and shared.
 */
#include "game/ui/UI_Button.h"

#include <gtest/gtest.h>

#include "game/register.h"
#include "host/backend/headless/headless.h"
#include "host/log.h"
#include "host/scene/loader.h"

namespace lk::test {
namespace {

class Counter : public Behaviour {
 public:
  // Static, so it outlives the scene and its host. The reset hook in bind zeroes it, which lets
  // every test expect an absolute count.
  static inline int calls = 0;
  void hit() { ++calls; }
  static void bind(Binder<Counter>& b) {
    b.op("hit", &Counter::hit);
    b.reset([] { calls = 0; });
  }
};

class UiButton : public ::testing::Test {
 protected:
  void SetUp() override {
    register_game_classes();
    register_class<Counter>("Counter");
    Registry::instance().reset_class_state();
    set_log_echo(false);
    const LoadResult r = load_scene_from_string(host.scene(), R"({"root": {"name": "Canvas", "children": [
      {"name": "target", "behaviours": {"Counter": {}}},
      {"name": "page_a"}, {"name": "page_b", "active": false},
      {"name": "btn", "position": [100, 0], "scale": 2, "collider": {"size": [80, 80]},
       "behaviours": {"UI_Button": {"on_click": {"node": "/target", "behaviour": "Counter", "operation": "hit"},
                                    "hide": ["/page_a"], "show": ["/page_b"]}},
       "children": [{"name": "glow", "active": false}]}]}})",
                                                "scene.json");
    ASSERT_TRUE(r.ok) << r.error_text();
    host.start();
    host.step();
  }
  void TearDown() override { set_log_echo(true); }
  HeadlessHost host;
};

TEST_F(UiButton, ReleaseCallsTheBoundOperationAndSwitchesPages) {
  host.press("btn");
  host.step_seconds(0.1f);
  EXPECT_TRUE(host.node("btn/glow").active_self());
  // The button's own scale is 2, not 1, so this tells a press factor multiplied in (2 x 0.9 = 1.8)
  // from a scale simply set to 0.9.
  EXPECT_NEAR(host.node("btn").local_scale.x, 1.8f, 1e-3f);  // the press feel: 90 %
  EXPECT_EQ(Counter::calls, 0);
  host.release();
  host.step_seconds(0.2f);
  EXPECT_EQ(Counter::calls, 1);
  EXPECT_FALSE(host.node("btn/glow").active_self());
  EXPECT_NEAR(host.node("btn").local_scale.x, 2.f, 1e-3f);
  EXPECT_FALSE(host.node("page_a").active_self());
  EXPECT_TRUE(host.node("page_b").active_self());
}

TEST_F(UiButton, AReleaseAwayFromTheButtonStillCounts) {
  host.press("btn");
  host.pointer_move({-500, -300});
  host.step();
  // No step follows the release, so the call must have been made by the time release() returns.
  host.release();
  EXPECT_EQ(Counter::calls, 1);
}

TEST_F(UiButton, APressInterruptedMidwayCallsNothingAndRestoresTheButton) {
  host.press("btn");
  host.step_seconds(0.05f);
  host.node("btn").set_active(false);  // a page switch hides the button while it is held
  host.step();
  host.node("btn").set_active(true);
  host.release();
  host.step_seconds(0.3f);
  EXPECT_EQ(Counter::calls, 0);
  EXPECT_NEAR(host.node("btn").local_scale.x, 2.f, 1e-3f);
}

}  // namespace
}  // namespace lk::test
