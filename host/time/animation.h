// Keyframe playback of the Animation component (components.h). Each frame the scene advances the
// clip of every node that is active in the hierarchy by the scaled frame time:
//   - each track writes its property on its target (a child path from the animated node; a
//     missing target is skipped), linearly between keys, holding the first and last key values
//     outside them; a track with no keys writes nothing;
//   - at the clip's end a looping clip wraps round; any other clip writes the exact values of the
//     last keys and stops (playing = false);
//   - Active tracks switch the target on at values >= 0.5 and off below.
// Animation::play(name) starts a clip from its start (empty name: default_clip, else the first
// clip) and returns false, changing nothing, when no such clip exists.
#pragma once

namespace lk {

class SceneNode;
struct AnimClip;

void update_animations(SceneNode& root, float dt);
// Starts the default clip of a node whose animation has play_on_activate set; the scene calls it
// whenever the node becomes active in the hierarchy.
void on_node_activated_animation(SceneNode& n);
// Writes the values of `clip` at time `t` (seconds from its start) to `node`'s targets.
void sample_animation(SceneNode& node, const AnimClip& clip, float t);

}  // namespace lk
