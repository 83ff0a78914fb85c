// Per-frame systems the scene runs after the behaviours' updates (see Scene::frame).
#pragma once

namespace lk {
class Scene;
class SceneNode;
// Advances the Animation component of every active node (host/time/animation.cpp).
void update_animations(SceneNode& root, float dt);
// Simulates every active particle emitter (host/render/particles.cpp).
void update_particles(Scene& scene, float dt);
}  // namespace lk
