// CPU particle simulation for ParticleEmitter components.
//
// Each step, in this order: existing particles age by dt, move (velocity, then gravity), resize
// (start_size -> end_size over their life) and die at the end of their life; then new particles
// are emitted at the emitter's local position, in the emitter's parent space:
// - play() queues burst_count particles, emitted in the next step;
// - while playing, `rate` particles per second are emitted (fractions carry over) during the
//   first `duration` seconds;
// - after `duration` seconds a playing emitter stops, or restarts (with another burst) when `loop`.
// Direction: direction_degrees (plus the emitter node's z rotation) ± spread / 2; speed and
// lifetime vary by ± their jitter as a fraction of the base value. All randomness comes from the
// emitter's `seed`, which advances in place, so a run is repeatable.
// Colour over life (start_color -> end_color) is evaluated when drawn (see draw_list.h).
#pragma once

#include "host/math.h"
#include "host/scene/components.h"

namespace lk {

class Scene;

// An emitter never holds more than this many particles; emission beyond it is dropped.
constexpr size_t kMaxParticlesPerEmitter = 4096;

// Advances every emitter on a node active in the hierarchy by `dt` seconds.
void update_particles(Scene& scene, float dt);

// One emitter step. `origin` is the emission point and `base_degrees` is added to the direction.
void step_emitter(ParticleEmitter& e, Vec2 origin, float base_degrees, float dt);

// The emitter's deterministic random source: a value in [0, 1), advancing `seed`.
float emitter_random(uint32_t& seed);

}  // namespace lk
