/*
 * Steps emitters by hand with a fixed time step and compares the particles with values worked out
 * from speed, gravity and lifetime. A test sets up an emitter, calls play, and then drives it
 * through step_emitter with a position, a base rotation and a step length. The last test goes
 * through a scene and update_particles instead, which takes the position from the node. Expected
 * counts depend on the number of steps, so changing a step length means working out the loop
 * counts again.
 */
#include "host/render/particles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/scene/scene.h"

namespace lk {
namespace {

// With jitter and spread at zero the particles of a burst share one path: speed 100 along +x and a
// life of exactly 1 second. Tests change only the settings they are about.
ParticleEmitter still_emitter() {
  ParticleEmitter e;
  e.burst_count = 5;
  e.lifetime = 1;
  e.lifetime_jitter = 0;
  e.speed = 100;
  e.speed_jitter = 0;
  e.spread_degrees = 0;
  e.direction_degrees = 0;
  e.gravity = {0, 0};
  e.start_size = 10;
  e.end_size = 0;
  return e;
}

TEST(Particles, BurstMovesGrowsAndDiesOnTime) {
  ParticleEmitter e = still_emitter();
  e.gravity = {0, -50};
  e.play();
  const float dt = 0.01f;
  step_emitter(e, {5, 5}, 0, dt);
  ASSERT_EQ(e.particles.size(), 5u);
  EXPECT_EQ(e.particles[0].pos, (Vec2{5, 5})) << "new particles start at the emitter";
  // The step that emits a particle does not age it, so one step plus these 49 gives an age of
  // 0.49, not 0.50.
  for (int i = 0; i < 49; ++i) step_emitter(e, {5, 5}, 0, dt);
  ASSERT_EQ(e.particles.size(), 5u);
  const Particle& p = e.particles[0];
  EXPECT_NEAR(p.age, 0.49f, 1e-4);
  EXPECT_NEAR(p.size, 10 * (1 - 0.49f), 1e-3) << "size runs from start to end over the life";
  EXPECT_NEAR(p.pos.x, 5 + 100 * 0.49f, 1e-2);
  // The wide tolerance leaves room for stepwise integration. Using the velocity from one end of a
  // step shifts the result by about 0.5 * 50 * 0.49 * 0.01, or 0.12, from the exact parabola.
  EXPECT_NEAR(p.pos.y, 5 - 0.5f * 50 * 0.49f * 0.49f, 0.2f) << "gravity pulls down";
  EXPECT_LT(p.vel.y, 0);
  for (int i = 0; i < 60; ++i) step_emitter(e, {5, 5}, 0, dt);
  EXPECT_TRUE(e.particles.empty());
  EXPECT_FALSE(e.alive()) << "a finished burst leaves the emitter idle";
}

TEST(Particles, RateEmitsPerSecondWithFractionsCarried) {
  ParticleEmitter e = still_emitter();
  e.burst_count = 0;
  e.rate = 10;
  e.duration = 1;
  // A life longer than the 1.5 seconds simulated keeps deaths out of the count.
  e.lifetime = 5;
  e.play();
  // A step earns only 10 / 60 of a particle, so dropping the fraction each time would emit nothing
  // at all.
  for (int i = 0; i < 60; ++i) step_emitter(e, {}, 0, 1.f / 60);
  EXPECT_NEAR(double(e.particles.size()), 10, 1) << "10 per second over one second at 60 steps a second";
  const size_t n = e.particles.size();
  for (int i = 0; i < 30; ++i) step_emitter(e, {}, 0, 1.f / 60);
  EXPECT_EQ(e.particles.size(), n) << "emission ends after the duration";
  EXPECT_FALSE(e.playing);
}

TEST(Particles, LoopingEmitterBurstsAgainEachDuration) {
  ParticleEmitter e = still_emitter();
  e.loop = true;
  e.duration = 0.5f;
  // Particles of the first burst must outlive the test, so that the total is 5 + 5.
  e.lifetime = 10;
  e.play();
  for (int i = 0; i < 100; ++i) step_emitter(e, {}, 0, 0.01f);  // one second: bursts at 0 and 0.5
  EXPECT_EQ(e.particles.size(), 10u);
  EXPECT_TRUE(e.playing);
}

TEST(Particles, SameSeedSameParticlesAndDirectionFollowsTheEmitter) {
  auto run = [](uint32_t seed, float base) {
    ParticleEmitter e;
    e.seed = seed;
    e.play();
    for (int i = 0; i < 20; ++i) step_emitter(e, {0, 0}, base, 1.f / 60);
    return e.particles;
  };
  const auto a = run(7, 0), b = run(7, 0), c = run(8, 0);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].pos, b[i].pos);
    EXPECT_EQ(a[i].life, b[i].life);
  }
  EXPECT_NE(a[0].pos, c[0].pos) << "another seed, another pattern";

  ParticleEmitter e = still_emitter();
  e.direction_degrees = 90;
  e.play();
  // 90 + 90 makes 180 degrees, so speed 100 becomes a velocity of (-100, 0).
  step_emitter(e, {}, 90, 0.1f);  // the node's own z rotation turns the direction further
  step_emitter(e, {}, 90, 0.1f);
  EXPECT_NEAR(e.particles[0].vel.x, -100, 1e-3);
  EXPECT_NEAR(e.particles[0].vel.y, 0, 1e-3);

  uint32_t zero = 0;
  // The state is passed by reference and advanced by the call, so both the result and the new
  // state can be checked.
  const float r = emitter_random(zero);
  EXPECT_NE(zero, 0u) << "a zero seed does not stick";
  EXPECT_GE(r, 0.f);
  EXPECT_LT(r, 1.f);
}

TEST(Particles, EmitterHoldsABoundedNumber) {
  ParticleEmitter e = still_emitter();
  e.burst_count = 1000000;
  e.play();
  step_emitter(e, {}, 0, 0.01f);
  EXPECT_EQ(e.particles.size(), kMaxParticlesPerEmitter);
}

TEST(Particles, SceneUpdatesOnlyActiveEmittersAtTheirPosition) {
  Scene scene;
  SceneNode& on = scene.root().add_child("on");
  on.local_position = {30, 40, 0};
  ParticleEmitter& a = on.add_particles();
  a = still_emitter();
  a.play();
  SceneNode& parent = scene.root().add_child("parent");
  SceneNode& off = parent.add_child("off");
  ParticleEmitter& b = off.add_particles();
  b = still_emitter();
  // Playing is started before the parent goes inactive, so an empty list can only come from the
  // inactive parent. The node itself is never switched off.
  b.play();
  parent.set_active(false);
  update_particles(scene, 0.1f);
  ASSERT_EQ(a.particles.size(), 5u);
  EXPECT_EQ(a.particles[0].pos, (Vec2{30, 40}));
  EXPECT_TRUE(b.particles.empty()) << "an emitter under an inactive parent stands still";
}

}  // namespace
}  // namespace lk
