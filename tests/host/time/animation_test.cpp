/*
 * Checks clip playback on a small scene, a door with a leaf and a light, using one clip factory
 * and a struct that sets up the host. A test picks a clip with play, then advances time either by
 * calling update_animations on a subtree or by stepping a headless host, and reads the values
 * written to the nodes. Clip time, the current index and the playing state belong to the
 * Animation, so play must come before an update that is expected to write.
 */
#include "host/time/animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/backend/headless/headless.h"

namespace lk::test {
namespace {

// A door panel clip: the child "leaf" slides and fades, the node itself turns, "light" switches on.
AnimClip door_clip(bool loop) {
  AnimClip c;
  c.name = "open";
  c.length = 0.5f;
  c.loop = loop;
  // Two tracks have nothing to write: no node in these tests matches missing/child, and the Fill
  // track has no keys. The others must still play.
  c.tracks = {
      {"leaf", AnimProperty::PositionX, {{0, 0}, {0.25f, 1}, {0.5f, 1.7f}}},
      {"leaf", AnimProperty::Alpha, {{0.2f, 1}, {0.4f, 0}}},
      {"", AnimProperty::RotationZ, {{0, 0}, {0.5f, 90}}},
      {"light", AnimProperty::Active, {{0, 0}, {0.3f, 1}}},
      {"missing/child", AnimProperty::ScaleX, {{0, 5}}},
      {"", AnimProperty::Fill, {}},
  };
  return c;
}

struct Door {
  HeadlessHost host;
  SceneNode& root = host.scene().root().add_child("door");
  SceneNode& leaf = root.add_child("leaf");
  SceneNode& light = root.add_child("light");
  Animation& anim = root.add_animation();
  explicit Door(bool loop = false) {
    leaf.add_sprite();
    light.set_active(false);
    // Order matters: idle is index 0 and open is index 1, which the checks on current rely on.
    anim.clips = {AnimClip{"idle", 1, false, {}}, door_clip(loop)};
    host.start();
  }
};

TEST(Animation, PlayPicksClipsByName) {
  Door d;
  EXPECT_FALSE(d.anim.play("nope"));
  EXPECT_FALSE(d.anim.is_playing());
  EXPECT_TRUE(d.anim.play());  // no default clip: the first
  EXPECT_EQ(d.anim.current, 0);
  d.anim.default_clip = "open";
  // A leftover time that play has to reset to 0.
  d.anim.time = 0.3f;
  EXPECT_TRUE(d.anim.play());
  EXPECT_EQ(d.anim.current, 1);
  EXPECT_EQ(d.anim.time, 0);
  EXPECT_FALSE(Animation{}.play());
}

TEST(Animation, TracksInterpolateOnTheirTargets) {
  Door d;
  ASSERT_TRUE(d.anim.play("open"));
  // Half-way between the x keys at 0 and 0.25 gives 0.5; a quarter of the 0.5 s turn to 90 gives
  // 22.5.
  update_animations(d.root, 0.125f);
  EXPECT_FLOAT_EQ(d.leaf.local_position.x, 0.5f);
  EXPECT_EQ(d.leaf.sprite()->color.a, 1);  // before the first key: its value
  EXPECT_FLOAT_EQ(d.root.local_euler.z, 22.5f);
  EXPECT_FALSE(d.light.active_self());
  update_animations(d.root, 0.125f);
  // At 0.25 s the fade from 0.2 to 0.4 is a quarter done, so 1 has dropped to 0.75.
  EXPECT_FLOAT_EQ(d.leaf.sprite()->color.a, 0.75f);
  EXPECT_EQ(d.leaf.local_position.x, 1);  // exactly on a key
  update_animations(d.root, 0.1f);
  EXPECT_TRUE(d.light.active_self());
  EXPECT_TRUE(d.anim.is_playing());
}

TEST(Animation, ClampedClipsEndOnTheirLastKeysAtEveryFrameRate) {
  for (float fps : {30.f, 60.f, 144.f}) {
    HeadlessHost host;
    host.set_step(1 / fps);
    SceneNode& door = host.scene().root().add_child("door");
    SceneNode& leaf = door.add_child("leaf");
    leaf.add_sprite();
    door.add_child("light").set_active(false);
    Animation& a = door.add_animation();
    a.clips = {door_clip(false)};
    host.start();
    a.play("open");
    // 15, 30 and 72 frames; the small subtraction stops a product rounded slightly upward from
    // costing an extra frame.
    const int frames = int(std::ceil(0.5f * fps - 1e-3f));
    host.step(frames - 1);
    EXPECT_TRUE(a.is_playing()) << fps << " fps";
    host.step();
    EXPECT_FALSE(a.is_playing()) << fps << " fps";
    EXPECT_EQ(leaf.local_position.x, 1.7f) << fps << " fps";
    EXPECT_EQ(leaf.sprite()->color.a, 0) << fps << " fps";
    EXPECT_EQ(door.local_euler.z, 90) << fps << " fps";
    leaf.local_position.x = 9;  // a stopped clip writes nothing more
    host.step(10);
    EXPECT_EQ(leaf.local_position.x, 9);
  }
}

TEST(Animation, LoopingClipsWrapAndInactiveNodesStandStill) {
  Door d(true);
  d.anim.play("open");
  update_animations(d.root, 0.625f);  // 0.125 into the second round
  EXPECT_TRUE(d.anim.is_playing());
  EXPECT_FLOAT_EQ(d.leaf.local_position.x, 0.5f);
  EXPECT_FLOAT_EQ(d.anim.time, 0.125f);

  // An animation under an inactive parent does not advance.
  SceneNode& parent = d.host.scene().root().add_child("parent");
  SceneNode& child = parent.add_child("child");
  Animation& a = child.add_animation();
  a.clips = {AnimClip{"spin", 1, false, {{"", AnimProperty::RotationZ, {{0, 0}, {1, 100}}}}}};
  // Played before the parent goes inactive, so a time stuck at 0 can only come from the inactive
  // parent.
  a.play();
  parent.set_active(false);
  update_animations(parent, 0.5f);
  EXPECT_EQ(a.time, 0);
  EXPECT_EQ(child.local_euler.z, 0);
  parent.set_active(true);
  update_animations(parent, 0.5f);
  EXPECT_FLOAT_EQ(child.local_euler.z, 50);
}

TEST(Animation, PlayOnActivate) {
  Door d;
  d.anim.default_clip = "open";
  on_node_activated_animation(d.root);
  EXPECT_FALSE(d.anim.is_playing());
  d.anim.play_on_activate = true;
  d.anim.time = 0.4f;
  on_node_activated_animation(d.root);
  EXPECT_TRUE(d.anim.is_playing());
  EXPECT_EQ(d.anim.current, 1);
  EXPECT_EQ(d.anim.time, 0);
  on_node_activated_animation(d.leaf);  // no animation: nothing happens
}

}  // namespace
}  // namespace lk::test
