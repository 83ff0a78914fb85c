/*
 * Steps particle emitters on the CPU. update_particles() walks the active nodes and calls
 * step_emitter(), which advances and removes old particles before emit() appends new ones, so a
 * new particle is first moved in the following step. Bursts and the steady rate both pass through
 * emit_accumulator, whose whole part is emitted.
 */
#include "host/render/particles.h"

#include <algorithm>
#include <cmath>

#include "host/scene/node.h"
#include "host/scene/scene.h"

namespace lk {

float emitter_random(uint32_t& seed) {
  // xorshift32: tiny, fast and identical on every platform; a zero state would stick at zero.
  uint32_t x = seed ? seed : 0x9e3779b9u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  seed = x;
  // The top 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and rounding
  // cannot reach 1.
  return float(x >> 8) * (1.0f / 16777216.0f);
}

namespace {

void emit(ParticleEmitter& e, Vec2 origin, float base_degrees, int count) {
  // The inner min keeps the unsigned subtraction from wrapping. With 4090 particles and a count of
  // 10, room is 6 and four are dropped.
  const size_t room = kMaxParticlesPerEmitter - std::min(e.particles.size(), kMaxParticlesPerEmitter);
  count = int(std::min<size_t>(size_t(std::max(count, 0)), room));
  for (int i = 0; i < count; ++i) {
    // Each particle draws direction, speed and lifetime in this order; changing it changes what a
    // given seed produces.
    const float deg = base_degrees + e.direction_degrees + e.spread_degrees * (emitter_random(e.seed) - 0.5f);
    const float speed = e.speed * (1 + e.speed_jitter * (2 * emitter_random(e.seed) - 1));
    const float life = e.lifetime * (1 + e.lifetime_jitter * (2 * emitter_random(e.seed) - 1));
    const float rad = deg * 0.017453292519943295f;
    Particle p;
    p.pos = origin;
    p.vel = {std::cos(rad) * speed, std::sin(rad) * speed};
    // The floor keeps age / life from dividing by zero.
    p.life = std::max(life, 0.01f);
    p.size = e.start_size;
    e.particles.push_back(p);
  }
}

void walk(SceneNode& n, float dt) {
  if (ParticleEmitter* e = n.particles(); e && e->alive()) step_emitter(*e, n.local_position.xy(), n.local_euler.z, dt);
  for (const auto& c : n.children())
    if (c->active_self() && c->subtree_has(SceneNode::kWalkParticles))
      walk(*c, dt);  // subtrees without an emitter: nothing to do
}

}  // namespace

void step_emitter(ParticleEmitter& e, Vec2 origin, float base_degrees, float dt) {
  // std::clamp below needs its upper bound, dt, to be no less than 0.
  if (dt < 0) dt = 0;
  for (Particle& p : e.particles) {
    p.age += dt;
    p.vel = p.vel + e.gravity * dt;
    p.pos = p.pos + p.vel * dt;
    p.rotation += p.spin * dt;
    const float t = std::min(p.age / p.life, 1.f);
    p.size = e.start_size + (e.end_size - e.start_size) * t;
  }
  e.particles.erase(
      std::remove_if(e.particles.begin(), e.particles.end(), [](const Particle& p) { return p.age >= p.life; }),
      e.particles.end());
  // A stopped emitter still gets this far, so particles in flight finish their lives.
  if (!e.playing) return;

  // Emission covers the part of this step inside the emission time; the burst queued by play()
  // shares the accumulator. The small bias keeps 60 × (10 / 60) from flooring to 9.
  if (e.rate > 0) e.emit_accumulator += e.rate * std::clamp(e.duration - e.emit_time, 0.f, dt);
  e.emit_time += dt;
  const int n = int(e.emit_accumulator + 1e-4f);
  // The fraction carries over: at rate 10 and dt 0.25, 2.5 emits 2 and leaves 0.5.
  e.emit_accumulator -= float(n);
  emit(e, origin, base_degrees, n);
  if (e.emit_time >= e.duration - 1e-6f) {
    if (e.loop) {
      // The new burst waits for the next step, as emit() has already run.
      e.emit_time = 0;
      e.emit_accumulator += float(e.burst_count);
    } else {
      e.playing = false;
      e.emit_accumulator = 0;
    }
  }
}

void update_particles(Scene& scene, float dt) {
  SceneNode& root = scene.root();
  // walk() checks only children for being active, so the root is checked here.
  if (root.active_self()) walk(root, dt);
}

}  // namespace lk
