// Keyframe animation playback: linear keys per track, written every frame the node is active.
#include "host/time/animation.h"

#include <cmath>

#include "host/scene/components.h"
#include "host/scene/node.h"
#include "host/scene/scene_systems.h"

namespace lk {
namespace {

// Needs at least one key, in ascending time order; sample_animation skips empty tracks. After the
// two early returns t lies between the first and last key, so the search can start at index 1.
// Keys (0 s, 10) and (2 s, 20) at t = 0.5 give f = 0.25 and the value 12.5.
float sample(const std::vector<AnimKey>& keys, float t) {
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  size_t hi = 1;
  while (hi < keys.size() && keys[hi].time < t) ++hi;
  const AnimKey& a = keys[hi - 1];
  const AnimKey& b = keys[hi];
  const float span = b.time - a.time;
  if (!(span > 0)) return b.value;
  const float f = (t - a.time) / span;
  return f >= 1 ? b.value : a.value + (b.value - a.value) * f;
}

void apply(SceneNode& n, AnimProperty p, float v) {
  switch (p) {
    case AnimProperty::PositionX:
      n.local_position.x = v;
      break;
    case AnimProperty::PositionY:
      n.local_position.y = v;
      break;
    case AnimProperty::ScaleX:
      n.local_scale.x = v;
      break;
    case AnimProperty::ScaleY:
      n.local_scale.y = v;
      break;
    case AnimProperty::RotationZ:
      n.local_euler.z = v;
      break;
    case AnimProperty::RotationY:
      n.local_euler.y = v;
      break;
    case AnimProperty::Alpha:
      if (Sprite* s = n.sprite()) s->color.a = v;
      if (Text* t = n.text()) t->color.a = v;
      break;
    case AnimProperty::Fill:
      if (FillImage* f = n.fill()) f->fill_amount = v;
      break;
    case AnimProperty::Active:
      // Only a change is applied, so the target's behaviours are not told again every frame.
      if ((v >= 0.5f) != n.active_self()) n.set_active(v >= 0.5f);
      break;
  }
}

// Steps one playing clip and writes its values. A loop keeps its overshoot: with length 2, time
// 1.9 and dt 0.3 the new time is 0.2, so looping does not drift.
void advance(SceneNode& n, Animation& a, float dt) {
  if (a.current < 0 || size_t(a.current) >= a.clips.size()) {
    a.playing = false;
    return;
  }
  const AnimClip& clip = a.clips[size_t(a.current)];
  a.time += dt;
  bool finished = false;
  if (a.time >= clip.length) {
    // The length test keeps fmod from dividing by zero, which would make the time NaN; a looping
    // clip of zero length finishes instead.
    if (clip.loop && clip.length > 0) {
      a.time = std::fmod(a.time, clip.length);
    } else {
      a.time = clip.length;
      finished = true;
    }
  }
  // Finished clips write each track's last key exactly, whatever the clip length says.
  sample_animation(n, clip, finished ? INFINITY : a.time);
  if (finished) a.playing = false;
}

// A node's own clip runs before its children are visited, so a child that it switches off is
// skipped in the same frame and one that it switches on is walked.
void walk(SceneNode& n, float dt) {
  if (!n.active_in_hierarchy()) return;
  if (Animation* a = n.animation(); a && a->playing) advance(n, *a, dt);
  // By index: an Active track's activation calls may add children while the walk runs.
  for (size_t i = 0; i < n.child_count(); ++i)
    if (SceneNode* c = n.child(i); c && c->subtree_has(SceneNode::kWalkAnimation)) walk(*c, dt);
}

}  // namespace

// Restarts the clip even if it is already playing. No target is written here; the first values
// appear at the next update_animations. When two clips share a name, the first one wins.
bool Animation::play(const std::string& name) {
  const std::string& want = name.empty() ? default_clip : name;
  int found = -1;
  if (want.empty()) {
    if (!clips.empty()) found = 0;
  } else {
    for (size_t i = 0; i < clips.size(); ++i)
      if (clips[i].name == want) {
        found = int(i);
        break;
      }
  }
  if (found < 0) return false;
  current = found;
  time = 0;
  playing = true;
  return true;
}

// Tracks are applied in order, so the last one wins when two write the same property. An infinite
// t, as passed by advance for a finished clip, selects every track's last key.
void sample_animation(SceneNode& node, const AnimClip& clip, float t) {
  for (const AnimTrack& tr : clip.tracks) {
    if (tr.keys.empty()) continue;
    SceneNode* target = tr.target.empty() ? &node : node.find(tr.target);
    if (target) apply(*target, tr.property, sample(tr.keys, t));
  }
}

void update_animations(SceneNode& root, float dt) {
  if (dt < 0) dt = 0;
  walk(root, dt);
}

void on_node_activated_animation(SceneNode& n) {
  if (Animation* a = n.animation(); a && a->play_on_activate) a->play();
}

}  // namespace lk
