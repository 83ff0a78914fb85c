/*
 * Exercises tweens and sequences: exact end values, delays, loops, kills, callbacks that change
 * the set, stale handles and extreme time steps. The first fixture owns a bare Tweens set and two
 * loose nodes; its tests mostly make a tween, set options through the returned handle, push time
 * with update and read the node. The second goes through a headless host, where the scene's clock,
 * time scale and node destruction take part. Steps have to be appended before a sequence first
 * runs, as later ones run on their own.
 */
#include "host/time/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/backend/headless/headless.h"

namespace lk::test {
namespace {

// A bare tween set driven by hand, with nodes outside any scene: the tween code only needs
// node handles.
class TweenFixture : public ::testing::Test {
 protected:
  // The default ease outlives a fixture object, and one test switches it to InQuad. Resetting on
  // both sides keeps the expected numbers, such as 7.5 for a half-run move to 10, independent of
  // test order.
  void SetUp() override { set_default_ease(Ease::OutQuad); }
  void TearDown() override { set_default_ease(Ease::OutQuad); }
  Tweens tw;
  SceneNode n{"n"};
  SceneNode other{"other"};
  void run(float seconds, float dt) {
    const int frames = int(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) tw.update(dt);
  }
};

// An empty behaviour that serves as the owner of callbacks, so that destroying its node can be
// seen to silence them.
struct Owner : Behaviour {};

TEST_F(TweenFixture, LastStepWritesTheExactEndValueAtEveryFrameRate) {
  // One row per kind of animated value: make starts the tween, read fetches what it writes, and
  // end is compared exactly rather than within a tolerance.
  struct Case {
    const char* what;
    float duration;
    std::function<TweenRef(Tweens&, SceneNode&)> make;
    std::function<float(SceneNode&)> read;
    float end;
  };
  // The relative row spells its end as 0.1f - 1.21f, start plus offset, so that float rounding
  // matches. A rounded literal such as -1.11f could differ in the last bit.
  const std::vector<Case> cases = {
      {"move_y OutBack", 0.3f, [](Tweens& t, SceneNode& n) { return t.move_y(n, 0, 0.3f).ease(Ease::OutBack); },
       [](SceneNode& n) { return n.local_position.y; }, 0.f},
      {"move_x relative", 0.7f, [](Tweens& t, SceneNode& n) { return t.move_x(n, -1.21f, 0.7f).relative(); },
       [](SceneNode& n) { return n.local_position.x; }, 0.1f - 1.21f},
      {"scale elastic", 0.1f,
       [](Tweens& t, SceneNode& n) {
         return t.scale(n, {0.9f, 0.9f, 1}, 0.1f).ease(Ease::InOutElastic);
       },
       [](SceneNode& n) { return n.local_scale.x; }, 0.9f},
      {"fade", 0.2f, [](Tweens& t, SceneNode& n) { return t.fade(n, 0, 0.2f); },
       [](SceneNode& n) { return n.sprite()->color.a; }, 0.f},
      {"fill", 0.5f, [](Tweens& t, SceneNode& n) { return t.fill(n, 1.f / 3, 0.5f).ease(Ease::Linear); },
       [](SceneNode& n) { return n.fill()->fill_amount; }, 1.f / 3},
      {"rotate_z", 0.2f, [](Tweens& t, SceneNode& n) { return t.rotate_z(n, 135, 0.2f); },
       [](SceneNode& n) { return n.local_euler.z; }, 135.f},
  };
  // 1/50 s rounds down in float, so its frames add up to a hair less than the duration.
  for (float fps : {30.f, 50.f, 60.f, 144.f}) {
    for (const Case& c : cases) {
      const std::string label = std::string(c.what) + " at " + std::to_string(int(fps)) + " fps";
      HeadlessHost host;
      host.set_step(1 / fps);
      SceneNode& node = host.scene().root().add_child("n");
      node.local_position = {0.1f, 3.7f, 0};
      node.add_sprite();
      node.add_fill().fill_amount = 0.9f;
      host.start();
      TweenRef r = c.make(host.scene().tweens(), node);
      // The tween advances in the frame it was made in, so it ends on frame ceil(duration × fps).
      const int frames = int(std::ceil(c.duration * fps - 1e-3f));
      // For example 0.7 s at 144 fps is 100.8, so 101 frames; 0.3 s at 50 fps is 15, and the 1e-3
      // keeps rounding in the product from making it 16. Stopping one frame short shows that the
      // tween does not end early.
      host.step(frames - 1);
      EXPECT_TRUE(r.active()) << label;
      EXPECT_NE(c.read(node), c.end) << label;
      host.step();
      EXPECT_FALSE(r.active()) << label;
      EXPECT_EQ(c.read(node), c.end) << label;
    }
  }
}

TEST_F(TweenFixture, EasesAndTheGameWideDefault) {
  tw.move_x(n, 10, 1);  // default ease, resolved when it runs
  tw.move_y(n, 10, 1).ease(Ease::Linear);
  tw.update(0.5f);
  EXPECT_FLOAT_EQ(n.local_position.x, 7.5f);  // OutQuad(0.5) = 0.75
  EXPECT_FLOAT_EQ(n.local_position.y, 5.f);
  // z is made and run after the switch, so it follows InQuad: 0.25² = 0.0625 of the way to 10.
  set_default_ease(Ease::InQuad);
  TweenRef z = tw.move_z(n, 10, 1);
  tw.update(0.25f);
  EXPECT_FLOAT_EQ(n.local_position.z, 10 * 0.0625f);
  EXPECT_TRUE(z.active());
}

TEST_F(TweenFixture, StartValueIsReadWhenTheDelayEnds) {
  TweenRef r = tw.move_x(n, 10, 1).ease(Ease::Linear).delay(0.5f);
  tw.update(0.25f);
  EXPECT_EQ(n.local_position.x, 0);
  n.local_position.x = 4;  // changed during the delay: the tween starts from here
  tw.update(0.25f);
  EXPECT_EQ(n.local_position.x, 4);
  // Half of the 1 s body from 4 to 10 gives 7; a start read at creation would give 5.
  tw.update(0.5f);
  EXPECT_FLOAT_EQ(n.local_position.x, 7);
  // One long frame across delay and body gives the end value.
  tw.move_y(n, 2, 0.3f).delay(0.2f);
  tw.update(5);
  EXPECT_EQ(n.local_position.y, 2);
  EXPECT_FALSE(r.active());
}

TEST_F(TweenFixture, FromSetsTheStartAndValueTweensCallTheSetter) {
  n.add_sprite().color.a = 0.2f;
  // Half-way from 1 to 0 is 0.5. Without from, the fade would start at the sprite's 0.2 and read
  // 0.1 here.
  tw.fade(n, 0, 1).from(1).ease(Ease::Linear);
  std::vector<float> seen;
  tw.value(nullptr, 2, 4, 1, [&](float v) { seen.push_back(v); }).ease(Ease::Linear);
  tw.update(0.5f);
  EXPECT_FLOAT_EQ(n.sprite()->color.a, 0.5f);
  tw.update(0.5f);
  // Two updates, two setter calls: there is no extra call with the start value 2.
  EXPECT_EQ(seen, (std::vector<float>{3, 4}));
}

TEST_F(TweenFixture, LoopTypesEndWhereTheirLastLoopEnds) {
  struct Case {
    int count;
    LoopType type;
    float at_1_25;  // value at t = 1.25 s (0.5 s loops, linear, 0 -> 2)
    float end;
  };
  // 1.25 s is 2.5 loops. Restart and the three-loop Yoyo are half-way up at 1; Incremental has 2 ×
  // 2 behind it and adds 1, giving 5. The two-loop Yoyo ended at 1.0 s, back at 0.
  const Case cases[] = {
      {3, LoopType::Restart, 1.f, 2.f},
      {2, LoopType::Yoyo, 0.f, 0.f},  // ended: there and back
      {3, LoopType::Yoyo, 1.f, 2.f},
      {3, LoopType::Incremental, 5.f, 6.f},
  };
  for (const Case& c : cases) {
    SceneNode node("loop");
    Tweens t;
    TweenRef r = t.move_x(node, 2, 0.5f).ease(Ease::Linear).loops(c.count, c.type);
    for (int i = 0; i < 5; ++i) t.update(0.25f);
    EXPECT_FLOAT_EQ(node.local_position.x, c.at_1_25) << c.count << " loops, type " << int(c.type);
    t.update(10);
    EXPECT_EQ(node.local_position.x, c.end) << c.count << " loops, type " << int(c.type);
    EXPECT_FALSE(r.active());
  }
}

TEST_F(TweenFixture, EndlessYoyoGoesBackAndForthForever) {
  TweenRef r = tw.scale(n, 1.15f, 0.5f).ease(Ease::Linear).loops(-1, LoopType::Yoyo);
  struct Probe {
    float at, scale;
  };
  float t = 0;
  // A round trip takes 1 s, so 1001.25 s must look like 0.25 s. The step from 1.0 to 1001.25
  // crosses some two thousand loops in a single update, which shows whether the phase survives
  // large times.
  for (Probe p :
       {Probe{0.25f, 1.075f}, {0.5f, 1.15f}, {0.75f, 1.075f}, {1.0f, 1.f}, {1001.25f, 1.075f}, {1001.5f, 1.15f}}) {
    tw.update(p.at - t);
    t = p.at;
    EXPECT_NEAR(n.local_scale.x, p.scale, 1e-4f) << "t " << p.at;
  }
  EXPECT_TRUE(r.active());
  EXPECT_EQ(tw.running(), 1u);
}

TEST_F(TweenFixture, OneLongFrameEqualsManyShortOnes) {
  SceneNode a("a"), b("b");
  Tweens ta, tb;
  for (auto [t, node] : {std::pair{&ta, &a}, std::pair{&tb, &b}}) {
    t->move_x(*node, 3, 0.4f).loops(5, LoopType::Incremental).ease(Ease::InOutCubic);
    t->rotate_z(*node, 90, 0.3f).loops(4, LoopType::Yoyo).delay(0.1f);
  }
  // 0.95 s lies in the third x loop (0.95 / 0.4 = 2.375) and, after the 0.1 s delay, in the third
  // turn pass (0.85 / 0.3 ≈ 2.83). The single update therefore has to cross two loop ends on each,
  // and the tolerances below cover the rounding of 95 added steps.
  ta.update(0.95f);
  for (int i = 0; i < 95; ++i) tb.update(0.01f);
  EXPECT_NEAR(a.local_position.x, b.local_position.x, 1e-4f);
  EXPECT_NEAR(a.local_euler.z, b.local_euler.z, 1e-3f);
}

TEST_F(TweenFixture, ZeroDurationCompletesOnTheFirstStepWithTheEndValue) {
  bool done = false;
  TweenRef r = tw.move_y(n, 800, 0).on_complete(nullptr, [&] { done = true; });
  EXPECT_TRUE(r.active());
  EXPECT_EQ(n.local_position.y, 0);  // nothing is written before the first step
  tw.update(1e-4f);
  EXPECT_EQ(n.local_position.y, 800);
  EXPECT_TRUE(done);
  EXPECT_FALSE(r.active());
}

TEST_F(TweenFixture, SequenceAppendIntervalJoinAndCallbacks) {
  n.add_sprite();
  int calls = 0;
  SequenceRef s = tw.sequence();
  // Timeline: scale 0 to 0.1, interval and fade 0.1 to 0.3, callback at 0.3, move 0.3 to 0.5. join
  // shares the start of the step appended before it, and the fade is as long as the interval, so
  // later steps are not pushed back.
  s.append(tw.scale(n, {0.9f, 0.9f, 1}, 0.1f).ease(Ease::Linear))
      .append_interval(0.2f)
      .join(tw.fade(n, 0, 0.2f).ease(Ease::Linear))  // runs with the interval: 0.1 … 0.3
      .append_callback(nullptr, [&] { ++calls; })
      .append(tw.move_x(other, 5, 0.2f));
  EXPECT_EQ(tw.running(), 1u);  // the steps belong to the sequence
  tw.update(0.05f);
  EXPECT_FLOAT_EQ(n.local_scale.x, 0.95f);
  EXPECT_EQ(n.sprite()->color.a, 1);
  tw.update(0.15f);  // t = 0.2
  EXPECT_EQ(n.local_scale.x, 0.9f);
  EXPECT_FLOAT_EQ(n.sprite()->color.a, 0.5f);
  EXPECT_EQ(calls, 0);
  tw.update(0.1f);  // t = 0.3: fade done, callback due
  EXPECT_EQ(n.sprite()->color.a, 0);
  EXPECT_EQ(calls, 1);
  EXPECT_NEAR(other.local_position.x, 0, 1e-4f);
  tw.update(0.2f);
  EXPECT_EQ(other.local_position.x, 5);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(s.active());
}

TEST_F(TweenFixture, OneLongFrameCrossesEverySequenceStepInOrder) {
  std::vector<std::string> order;
  SequenceRef s = tw.sequence();
  // Along the 0.3 s frame, the first move ends at 0.2 with x at 5, the callback reads that 5, then
  // the second move covers half of the way from 5 to 10. The inserted y move spans 0.1 to 0.15,
  // alongside the first move.
  s.append(tw.move_x(n, 5, 0.2f).on_complete(nullptr, [&] { order.push_back("a"); }))
      .append_callback(nullptr, [&] { order.push_back("cb x=" + std::to_string(int(n.local_position.x))); })
      .append(tw.move_x(n, 10, 0.2f).ease(Ease::Linear))
      .insert(0.1f, tw.move_y(n, 1, 0.05f))
      .on_complete(nullptr, [&] { order.push_back("seq"); });
  tw.update(0.3f);
  // The second move started from the end of the first (5), half-way now.
  EXPECT_FLOAT_EQ(n.local_position.x, 7.5f);
  EXPECT_EQ(n.local_position.y, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "cb x=5"}));
  tw.update(1);
  EXPECT_EQ(n.local_position.x, 10);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "cb x=5", "seq"}));
}

TEST_F(TweenFixture, CardTurnShowsTheFaceWhenTheCardStandsOnEdge) {
  SceneNode& ans = n.add_child("ans");
  // Zero scale hides the face until the callback at 0.5 s gives it size.
  ans.local_scale = {0, 0, 0};
  SequenceRef s = tw.sequence();
  s.append(tw.rotate_y(n, 90, 0.5f))
      .append_callback(nullptr,
                       [&] {
                         ans.local_scale = {1, 1, 1};
                       })
      .append(tw.rotate_y(n, 0, 0.5f));
  for (int i = 0; i < 29; ++i) tw.update(1 / 60.f);
  EXPECT_EQ(ans.local_scale.x, 0);
  tw.update(1 / 60.f);  // 0.5 s: on edge; the turn back has just begun
  EXPECT_NEAR(n.local_euler.y, 90, 1e-3f);
  EXPECT_EQ(ans.local_scale.x, 1);
  for (int i = 0; i < 30; ++i) tw.update(1 / 60.f);
  EXPECT_EQ(n.local_euler.y, 0);
  EXPECT_FALSE(s.active());
}

TEST_F(TweenFixture, SequenceLoops) {
  // An endless back-and-forth pulse: up over 0.5 s, back over 0.5 s, then the same reversed.
  SequenceRef pulse = tw.sequence();
  int ups = 0;
  pulse.append(tw.scale(n, 1.15f, 0.5f).ease(Ease::Linear))
      .append_callback(nullptr, [&] { ++ups; })
      .append(tw.scale(n, 1.f, 0.5f).ease(Ease::Linear));
  // Yoyo runs the whole sequence backwards on even passes, each pass lasting 1 s. At 1.25 s the
  // way back is 0.25 s old, which is 0.75 s on the timeline, half-way through the second step:
  // 1.075.
  pulse.loops(-1, LoopType::Yoyo);
  tw.update(0.25f);
  EXPECT_FLOAT_EQ(n.local_scale.x, 1.075f);
  tw.update(1.0f);  // 1.25: backwards through the second step
  EXPECT_FLOAT_EQ(n.local_scale.x, 1.075f);
  // The callback sits at 0.5 s on the timeline and is met at 0.5, 1.5 and 2.5 s, so it fires on
  // the backward pass too.
  tw.update(1.25f);  // 2.5: forward again, at the peak
  EXPECT_FLOAT_EQ(n.local_scale.x, 1.15f);
  EXPECT_EQ(ups, 3);  // once per pass
  EXPECT_TRUE(pulse.active());

  // Restart loops rewind to the start values and fire callbacks once per loop.
  int ends = 0;
  SequenceRef r = tw.sequence();
  r.append(tw.move_x(other, 1, 0.1f)).append(tw.move_x(other, 3, 0.1f)).append_callback(nullptr, [&] { ++ends; });
  r.loops(3);
  tw.update(0.25f);  // loop 2, half-way through the first step, which starts at 0 again
  EXPECT_GT(other.local_position.x, 0);
  // Without the rewind x would start loop 2 from 3 and fail this upper bound.
  EXPECT_LT(other.local_position.x, 1);
  EXPECT_EQ(ends, 1);
  tw.update(10);
  EXPECT_EQ(ends, 3);
  EXPECT_EQ(other.local_position.x, 3);
}

TEST_F(TweenFixture, NestedTweensKeepTheirOwnDelayEaseAndLoops) {
  SequenceRef s = tw.sequence();
  // The first step takes 0.1 s of delay plus two loops of 0.2 s, so y waits until 0.5 s and the
  // sequence lasts 0.6 s. Delay and loops both count towards the step's length.
  s.append(tw.move_x(n, 1, 0.2f).ease(Ease::Linear).delay(0.1f).loops(2, LoopType::Yoyo)).append(tw.move_y(n, 1, 0.1f));
  tw.update(0.05f);
  EXPECT_EQ(n.local_position.x, 0);
  tw.update(0.15f);  // 0.2: 0.1 into the first loop
  EXPECT_FLOAT_EQ(n.local_position.x, 0.5f);
  tw.update(0.2f);  // 0.4: 0.1 into the way back
  EXPECT_FLOAT_EQ(n.local_position.x, 0.5f);
  EXPECT_EQ(n.local_position.y, 0);
  tw.update(0.2f);  // 0.6: all done
  EXPECT_EQ(n.local_position.x, 0);
  EXPECT_EQ(n.local_position.y, 1);
  EXPECT_FALSE(s.active());
}

TEST_F(TweenFixture, KillWithAndWithoutComplete) {
  int done = 0;
  TweenRef a = tw.move_x(n, 10, 1).ease(Ease::Linear).on_complete(nullptr, [&] { ++done; });
  TweenRef b = tw.move_y(n, 10, 1).ease(Ease::Linear).on_complete(nullptr, [&] { ++done; });
  TweenRef c = tw.move_x(other, 10, 1).ease(Ease::Linear);
  tw.update(0.5f);
  // Plain kill freezes x at 5 and skips on_complete; complete jumps to the end value and runs it,
  // hence one call from two tweens.
  a.kill();
  EXPECT_FALSE(a.active());
  EXPECT_EQ(n.local_position.x, 5);
  b.complete();
  EXPECT_EQ(n.local_position.y, 10);
  EXPECT_EQ(done, 1);
  tw.update(1);
  EXPECT_EQ(n.local_position.x, 5);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(other.local_position.x, 10);
  EXPECT_FALSE(c.active());

  // By node, including sequence steps; the sequence dies with its last tween step.
  tw.move_x(n, 1, 1);
  tw.scale(n, 2, 1).loops(-1, LoopType::Yoyo);
  SequenceRef s = tw.sequence();
  s.append(tw.fade(n, 0, 1)).append(tw.move_y(n, 0, 1));
  SequenceRef keep = tw.sequence();
  keep.append(tw.move_x(n, 0, 1)).join(tw.move_x(other, 0, 1));
  tw.update(0.5f);
  EXPECT_TRUE(tw.is_tweening(n));
  // Five tweens are on n: x, scale, the fade and y steps of s, and the x step of keep. The
  // sequences themselves are not counted, while the y step is, although it has not begun.
  EXPECT_EQ(tw.kill(n, true), 5);
  EXPECT_FALSE(tw.is_tweening(n));
  EXPECT_EQ(n.local_scale.x, 2);     // an endless tween completes the loop it is in
  EXPECT_EQ(n.local_position.y, 0);  // the second sequence step, completed too
  EXPECT_EQ(n.local_position.x, 0);  // the last completed tween on x wins
  EXPECT_FALSE(s.active());
  EXPECT_TRUE(keep.active());  // still animates `other`
  EXPECT_TRUE(tw.is_tweening(other));
}

TEST_F(TweenFixture, CallbacksMayAddAndKillTweensWhileTweensRun) {
  TweenRef victim = tw.move_x(other, 10, 1);
  TweenRef added;
  tw.move_y(n, 1, 0.1f).on_complete(nullptr, [&] {
    victim.kill();
    // Order matters: n's tweens are killed first, then new ones added. The other way round the
    // kill would take the new z move with it.
    tw.kill(n);
    added = tw.move_z(n, 1, 1).ease(Ease::Linear);
    for (int i = 0; i < 300; ++i) tw.move_x(n, float(i), 10);  // enough to grow the pool
  });
  TweenRef later = tw.move_z(other, 1, 1);
  tw.update(0.2f);
  EXPECT_FALSE(victim.active());
  EXPECT_TRUE(later.active());
  EXPECT_TRUE(added.active());
  EXPECT_EQ(n.local_position.z, 0);  // starts in the next step, not in the one that made it
  tw.update(0.5f);
  EXPECT_FLOAT_EQ(n.local_position.z, 0.5f);
  // A callback that clears everything, itself included.
  tw.value(nullptr, 0, 1, 0.1f, [&](float) { tw.clear(); });
  tw.update(0.1f);
  EXPECT_EQ(tw.running(), 0u);
}

TEST_F(TweenFixture, ASequenceCallbackMayKillItsOwnSequence) {
  SequenceRef s = tw.sequence();
  bool after = false;
  // The returned 2 matches the two x steps on n, the finished one included. Killing with
  // completion puts x at 4 but ends the sequence, so the callback that sets after does not run.
  s.append(tw.move_x(n, 1, 0.1f))
      .append_callback(nullptr, [&] { EXPECT_EQ(tw.kill(n, true), 2); })  // completes the x step after it
      .append(tw.move_x(n, 4, 0.1f))
      .append_callback(nullptr, [&] { after = true; });
  SequenceRef t = tw.sequence();
  t.append(tw.move_y(other, 1, 0.1f)).append_callback(nullptr, [&] { t.kill(); }).append(tw.move_y(other, 5, 0.1f));
  tw.update(1);
  EXPECT_EQ(n.local_position.x, 4);
  EXPECT_EQ(other.local_position.y, 1);  // killed before its second step
  EXPECT_FALSE(after);
  EXPECT_FALSE(s.active());
  EXPECT_FALSE(t.active());
  EXPECT_EQ(tw.running(), 0u);
}

TEST_F(TweenFixture, StaleHandlesControlNothing) {
  TweenRef old = tw.move_x(n, 1, 0.1f);
  tw.update(1);
  TweenRef fresh = tw.move_x(n, 5, 1).ease(Ease::Linear);  // may reuse the old slot
  // If the old handle reached the new tween, this would jump x to 5, and the delay below could
  // hold it still. x at 3, half-way from 1 to 5, shows neither happened.
  old.kill(true);
  old.delay(10).ease(Ease::InBack);
  EXPECT_FALSE(old.active());
  tw.update(0.5f);
  EXPECT_FLOAT_EQ(n.local_position.x, 3);
  EXPECT_TRUE(fresh.active());
  EXPECT_FALSE(TweenRef().active());
  SequenceRef().append(fresh).append_interval(1);  // a null sequence ignores everything
  EXPECT_TRUE(fresh.active());
}

TEST_F(TweenFixture, SequenceRefusesCyclesRunningSequencesAndForeignTweens) {
  SequenceRef outer = tw.sequence();
  SequenceRef inner = tw.sequence();
  inner.append(tw.move_x(n, 1, 0.1f));
  outer.append(inner);
  inner.append(outer);  // would contain itself
  outer.append(outer);
  // This set is not updated, so its y move writes nothing and the final y of 3 comes from the
  // tween on tw.
  Tweens elsewhere;
  outer.append(elsewhere.move_y(n, 1, 0.1f));
  tw.update(0.05f);
  outer.append(tw.move_y(n, 3, 0.1f));  // outer runs already: the tween runs on its own
  tw.update(1);
  EXPECT_EQ(n.local_position.x, 1);
  EXPECT_EQ(n.local_position.y, 3);
  EXPECT_FALSE(outer.active());
}

TEST_F(TweenFixture, ShakeIsRepeatableAndEndsExactlyAtTheStart) {
  // A fresh set and node per call leave the seed and snapping as the only differences between
  // recordings. Thirty steps of 1/60 s fill the 0.5 s shake, so the last entry is its end.
  auto record = [](uint32_t seed, bool snapping) {
    Tweens t;
    t.set_seed(seed);
    SceneNode node("s");
    node.local_position = {0.25f, -3.5f, 2};
    t.shake_position(node, 0.5f, {10, 4, 0}, 20, 90, snapping);
    std::vector<Vec3> path;
    for (int i = 0; i < 30; ++i) {
      t.update(1 / 60.f);
      path.push_back(node.local_position);
    }
    return path;
  };
  const std::vector<Vec3> a = record(7, false);
  EXPECT_EQ(a, record(7, false));
  EXPECT_NE(a, record(8, false));
  EXPECT_EQ(a.back(), Vec3(0.25f, -3.5f, 2));
  float max_dx = 0;
  for (size_t i = 0; i + 1 < a.size(); ++i) {
    max_dx = std::max(max_dx, std::fabs(a[i].x - 0.25f));
    EXPECT_LE(std::fabs(a[i].x - 0.25f), 10.001f);
    EXPECT_LE(std::fabs(a[i].y + 3.5f), 4.001f);
    EXPECT_EQ(a[i].z, 2);
  }
  EXPECT_GT(max_dx, 3);  // it really shook
  const std::vector<Vec3> snapped = record(7, true);
  for (size_t i = 0; i + 1 < snapped.size(); ++i) {
    // Snapping rounds the position, not the offset; rounding the offset would leave x at 0.25 plus
    // a whole number.
    EXPECT_EQ(snapped[i].x, std::round(snapped[i].x));
    EXPECT_EQ(snapped[i].y, std::round(snapped[i].y));
  }
  EXPECT_EQ(snapped.back(), Vec3(0.25f, -3.5f, 2));  // the exact start, not rounded
}

TEST_F(TweenFixture, RotationModes) {
  struct Case {
    float from, to;
    RotateMode mode;
    float mid;  // z_rotation() half-way (linear)
    float end_raw;
  };
  // Shortest goes the small way round: 350 to 10 passes 0, and -45, the same as 315, falls 45
  // degrees to 270 through 292.5. Literal interpolates the raw numbers, so 350 to 10 passes 180
  // and -45 to 270 passes 112.5. In both modes the last step stores the target as given.
  const Case cases[] = {
      {350, 10, RotateMode::Shortest, 0, 10},        {10, 350, RotateMode::Shortest, 0, 350},
      {-45, 270, RotateMode::Shortest, 292.5f, 270}, {720 + 90, 0, RotateMode::Shortest, 45, 0},
      {350, 10, RotateMode::Literal, 180, 10},       {-45, 270, RotateMode::Literal, 112.5f, 270},
  };
  for (const Case& c : cases) {
    SceneNode node("r");
    Tweens t;
    node.local_euler.z = c.from;
    t.rotate_z(node, c.to, 1, c.mode).ease(Ease::Linear);
    t.update(0.5f);
    // Shifting by half a turn before wrapping moves the seam away from 0, so 359.9999 and 0 count
    // as close.
    EXPECT_NEAR(normalize_degrees(node.z_rotation() + 180) - 180, normalize_degrees(c.mid + 180) - 180, 1e-3f)
        << c.from << " -> " << c.to << " mode " << int(c.mode);
    t.update(0.5f);
    EXPECT_EQ(node.local_euler.z, c.end_raw) << c.from << " -> " << c.to;
  }
}

// An absurd time step (a host that does not cap its frames) ends every kind of endless loop at
// once instead of counting passes past any integer type, forwards or played backwards.
TEST_F(TweenFixture, AbsurdTimeStepsEndPromptly) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::function<void()>> cases = {
      [&] { tw.scale(n, 2, 0.5f).loops(-1, LoopType::Yoyo); },
      [&] { tw.move_x(n, 1, 0.5f).loops(-1, LoopType::Incremental); },
      [&] { tw.sequence().append(tw.scale(n, 2, 0.5f)).loops(-1, LoopType::Yoyo); },
      [&] { tw.sequence().append(tw.scale(n, 2, 0.5f)).loops(-1); },
      [&] {  // an inner loop played backwards by the outer back-and-forth
        SequenceRef inner = tw.sequence();
        // Two billion passes of 1 ms make the inner sequence 2,000,000 s long, and playing it
        // backwards starts from the far end.
        inner.append(tw.move_x(n, 1, 0.001f)).loops(2000000000);
        tw.sequence().append(inner).loops(-1, LoopType::Yoyo);
      },
  };
  // 3e38 is finite, but 3e38 / 0.5 s is 6e38, past the float maximum of about 3.4e38. Adding a
  // second update of the same size goes past it too.
  for (size_t i = 0; i < cases.size(); ++i)
    for (float dt : {1e30f, inf, 3e38f}) {
      tw.clear();
      n.local_scale = {1, 1, 1};
      cases[i]();
      tw.update(dt);
      tw.update(dt);
      // An ordinary step afterwards shows that the set still works; the endless tween or sequence
      // stays as the one running entry.
      tw.update(0.25f);
      EXPECT_EQ(tw.running(), 1u) << "case " << i << " dt " << dt;
    }
}

// --- through the scene ------------------------------------------------------------------------

class SceneTweens : public ::testing::Test {
 protected:
  HeadlessHost host;
  Scene& scene() { return host.scene(); }
};

TEST_F(SceneTweens, TimeScaleZeroFreezesTweens) {
  SceneNode& n = scene().root().add_child("n");
  host.start();
  TweenRef r = scene().tweens().move_x(n, 10, 0.5f).ease(Ease::Linear);
  TweenRef now = scene().tweens().move_y(n, 800, 0);
  host.step(15);  // 0.25 s
  EXPECT_FLOAT_EQ(n.local_position.x, 5);
  EXPECT_FALSE(now.active());
  EXPECT_EQ(n.local_position.y, 800);
  scene().set_time_scale(0);
  // Made while time stands still: with no time passing, its first step does not come until the
  // scale is back at 1.
  TweenRef frozen = scene().tweens().move_z(n, 3, 0);
  host.step(600);
  EXPECT_FLOAT_EQ(n.local_position.x, 5);
  EXPECT_EQ(n.local_position.z, 0);  // even a zero-duration tween waits
  EXPECT_TRUE(frozen.active());
  scene().set_time_scale(1);
  host.step(15);
  EXPECT_EQ(n.local_position.x, 10);
  EXPECT_EQ(n.local_position.z, 3);
  EXPECT_FALSE(r.active());
}

// A frame of NaN seconds is a frame of none: the clock goes on and later calls still come due.
TEST_F(SceneTweens, AFrameOfNaNSecondsLeavesTheClockRunning) {
  SceneNode& n = scene().root().add_child("n");
  struct Owner : Behaviour {};
  Owner& owner = n.add<Owner>();
  host.start();
  int calls = 0;
  scene().delayed().schedule(owner, "later", scene().clock().time + 0.2, -1, [&](Behaviour&) { ++calls; });
  // NaN added to the clock would stick, and ordering comparisons with NaN are false, so the call
  // due in 0.2 s could not come due.
  scene().frame(std::numeric_limits<float>::quiet_NaN());
  host.step(30);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(std::isfinite(scene().clock().time));
}

TEST_F(SceneTweens, TweensRunOnInactiveNodesAndDieQuietlyWithTheirNode) {
  SceneNode& hidden = scene().root().add_child("hidden");
  SceneNode& doomed = scene().root().add_child("doomed");
  SceneNode& child = doomed.add_child("child");
  SceneNode& survivor = scene().root().add_child("survivor");
  host.start();
  hidden.set_active(false);
  Tweens& tw = scene().tweens();
  TweenRef h = tw.move_x(hidden, 1, 0.1f);
  bool completed = false;
  TweenRef d = tw.move_x(doomed, 1, 1).on_complete(nullptr, [&] { completed = true; });
  TweenRef c = tw.scale(child, 3, 1).loops(-1, LoopType::Yoyo);
  SequenceRef s = tw.sequence();
  // Only the step on child dies with doomed; the one on survivor still runs, so a sequence
  // outlives a step whose node is gone. The sequence named only has no other tween left and ends
  // without its callback.
  s.append(tw.move_y(child, 1, 1)).append(tw.move_y(survivor, 1, 1));
  SequenceRef only = tw.sequence();
  only.append(tw.fade(child, 0, 1)).append_callback(nullptr, [&] { completed = true; });
  host.step(10);
  EXPECT_EQ(hidden.local_position.x, 1);
  EXPECT_FALSE(h.active());
  scene().destroy(doomed);
  host.step(200);
  EXPECT_FALSE(d.active());
  EXPECT_FALSE(c.active());
  EXPECT_FALSE(only.active());
  EXPECT_FALSE(completed);
  EXPECT_EQ(survivor.local_position.y, 1);  // the other step of that sequence still ran
  EXPECT_EQ(tw.running(), 0u);
}

TEST_F(SceneTweens, CallbacksOfADestroyedBehaviourAreDropped) {
  SceneNode& n = scene().root().add_child("n");
  SceneNode& holder = scene().root().add_child("holder");
  Owner& owner = holder.add<Owner>();
  host.start();
  Tweens& tw = scene().tweens();
  int calls = 0;
  float last = -1;
  TweenRef moved = tw.move_x(n, 2, 0.5f).on_complete(&owner, [&] { ++calls; });
  SequenceRef s = tw.sequence();
  s.append(tw.move_y(n, 1, 0.5f)).append_callback(&owner, [&] { ++calls; }).append(tw.move_y(n, 2, 0.1f));
  TweenRef v = tw.value(&owner, 0, 1, 1, [&](float x) { last = x; });
  host.step(6);
  EXPECT_GT(last, 0);
  scene().destroy(holder);
  host.step();  // the behaviour goes at the end of this frame
  const float seen = last;
  host.step(60);
  // Neither callback ran, yet y reached 2: the sequence steps over the dropped one and carries on.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(n.local_position.x, 2);  // the tween itself still finishes
  EXPECT_EQ(n.local_position.y, 2);
  EXPECT_FALSE(moved.active());
  EXPECT_FALSE(v.active());
  EXPECT_EQ(last, seen);
}

TEST_F(SceneTweens, DestroyingANodeKillsItsTweensInTheSameFrame) {
  SceneNode& n = scene().root().add_child("n");
  host.start();
  TweenRef r = scene().tweens().move_x(n, 2, 1);
  EXPECT_TRUE(r.active());
  scene().destroy(n);
  // One frame is far shorter than the 1 s move, so only the destroyed node can have ended it.
  host.step();
  EXPECT_FALSE(r.active());
  EXPECT_EQ(scene().tweens().running(), 0u);
}

}  // namespace
}  // namespace lk::test
