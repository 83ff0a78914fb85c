// Temporary weak definitions while the animation and particle systems land; the real ones win.
#include "host/scene/scene_systems.h"

namespace lk {
__attribute__((weak)) void update_animations(SceneNode&, float) {}
__attribute__((weak)) void update_particles(Scene&, float) {}
}  // namespace lk
