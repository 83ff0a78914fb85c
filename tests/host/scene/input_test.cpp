/*
 * Drives a headless host with simulated pointer and key input and checks which nodes hear about
 * it. Nodes made by box carry a recorder that writes callbacks as "name:event" lines into a shared
 * journal. Input is queued on the host and takes effect when it steps, so the tests alternate the
 * two and then take the journal. Ray tests are asked of the scene directly and must reflect
 * changes without a step in between. Trigger contacts are worked out during a step, from collider
 * overlap.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "host/backend/headless/headless.h"
#include "recorder.h"

namespace lk::test {
namespace {

using V = std::vector<std::string>;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { journal().clear(); }
  HeadlessHost host;
  Scene& scene() { return host.scene(); }
  // The position is local, so under a parent it is subject to the parent's transform. The sprite
  // is there for its sorting order, which decides who is on top when colliders overlap.
  SceneNode& box(const std::string& name, Vec2 pos, Vec2 size, int order = 0, SceneNode* parent = nullptr) {
    SceneNode& n = (parent ? *parent : scene().root()).add_child(name);
    n.local_position = {pos.x, pos.y, 0};
    n.add_collider().size = size;
    n.add_sprite().sorting_order = order;
    add_recorder(n, name);
    return n;
  }
  // Copies before clearing, so a call returns just the lines written since the previous one.
  std::vector<std::string> take() {
    auto j = journal();
    journal().clear();
    return j;
  }
  // Keeps journal order and matches the needle anywhere in a line, so "press" finds the event for
  // whichever node heard it.
  static V only(const V& v, const std::string& needle) {
    V out;
    for (auto& s : v)
      if (s.find(needle) != std::string::npos) out.push_back(s);
    return out;
  }
};

TEST_F(InputTest, ReleaseOutsideThePressedColliderStillReachesIt) {
  SceneNode& a = box("a", {0, 0}, {100, 100});
  box("b", {300, 0}, {100, 100});
  host.start();
  host.step();
  // Drops the lines from creation and start.
  take();
  host.pointer_down({0, 0});
  host.step(3);
  host.pointer_move({300, 0});
  host.step();
  host.pointer_up({300, 0});
  host.step();
  const V j = take();
  EXPECT_EQ(only(j, "press"), V{"a:press"});
  EXPECT_EQ(only(j, "release"), V{"a:release"}) << "b, under the pointer, gets nothing";
  // Three steps after the press and one after the move give at least four drags, even though the
  // pointer has left the collider by then.
  EXPECT_GE(a.get<Recorder>()->drags, 4) << "drag every frame while held";
}

TEST_F(InputTest, ReleaseReachesPressedNodeWhereverThePointerIs) {
  box("a", {0, 0}, {100, 100});
  host.start();
  host.pointer_down({10, 10});
  host.step();
  host.pointer_up({600, 300});
  host.step();
  EXPECT_EQ(only(take(), "a:re"), V{"a:release"});
}

TEST_F(InputTest, ReleaseOfADeactivatedOrDestroyedNodeIsACancel) {
  SceneNode& a = box("a", {0, 0}, {100, 100});
  box("b", {300, 0}, {100, 100});
  host.start();
  host.pointer_down({0, 0});
  host.step();
  // The cancel is owed to this change. The pointer_up that follows must add neither a release nor
  // a second cancel.
  a.set_active(false);
  host.step();
  host.pointer_up({0, 0});
  host.step();
  const V j = take();
  EXPECT_EQ(only(j, "cancel"), V{"a:cancel"});
  EXPECT_EQ(only(j, "release"), V{});

  host.pointer_down({300, 0});
  host.step();
  scene().destroy(*scene().find("b"));
  host.step();
  host.pointer_up({300, 0});
  host.step();  // the pressed node is gone: nothing is delivered, nothing crashes
  EXPECT_EQ(only(take(), "release"), V{});
}

// A second press while one is held (a second pointer, or the keyboard's press with the mouse's)
// ends the first with a cancel, so the first node's press always ends.
TEST_F(InputTest, ASecondPressCancelsTheFirst) {
  box("a", {0, 0}, {100, 100});
  box("b", {300, 0}, {100, 100});
  host.start();
  host.pointer_down({0, 0});
  host.step();
  // There is no pointer_up before this, so the first press is still open when the second arrives.
  host.pointer_down({300, 0});
  host.step();
  host.pointer_up({300, 0});
  host.step();
  const V j = take();
  EXPECT_EQ(only(j, "press"), (V{"a:press", "b:press"}));
  EXPECT_EQ(only(j, "cancel"), V{"a:cancel"});
  EXPECT_EQ(only(j, "release"), V{"b:release"});
}

TEST_F(InputTest, RayTestPicksTopmostCollider) {
  SceneNode& low = box("low", {0, 0}, {200, 200}, 1);
  SceneNode& high = box("high", {0, 0}, {200, 200}, 5);
  SceneNode& later = box("later", {0, 0}, {200, 200}, 1);  // same order as low, later in the tree
  host.start();
  EXPECT_EQ(scene().ray_test({0, 0}), &high);
  high.set_active(false);
  EXPECT_EQ(scene().ray_test({0, 0}), &later) << "ties go to the node drawn later";
  // With high inactive and later disabled, low is the only candidate left at this point.
  later.collider()->enabled = false;
  EXPECT_EQ(scene().ray_test({0, 0}), &low);
  EXPECT_EQ(scene().ray_test({500, 0}), nullptr);
  // A child without a sprite inherits its parent's sorting order.
  SceneNode& child = low.add_child("child");
  // The child has order 1 from low and comes after it in the tree, so it wins the tie.
  child.add_collider().size = {10, 10};
  EXPECT_EQ(scene().ray_test({0, 0}), &child);
}

TEST_F(InputTest, RayTestFollowsRotationAndScale) {
  SceneNode& layer = scene().root().add_child("layer");
  // Scales the 4 by 0.5 bar to 400 by 50; turned by 90 degrees it is 50 wide and 400 high. The
  // point (0, 150) is then within the half height of 200, and (150, 0) is outside the half width
  // of 25. A z scale of 0 must not make the node unhittable.
  layer.local_scale = {100, 100, 0};
  SceneNode& bar = box("bar", {0, 0}, {4, 0.5f}, 0, &layer);
  bar.local_euler.z = 90;
  host.start();
  EXPECT_EQ(scene().ray_test({0, 150}), &bar);
  EXPECT_EQ(scene().ray_test({150, 0}), nullptr);
}

// The ray test keeps the list of nodes leading to colliders and their world transforms between
// calls; every kind of change in between must show in the next answer.
TEST_F(InputTest, RayTestSeesEveryChangeBetweenCalls) {
  SceneNode& layer = scene().root().add_child("layer");
  SceneNode& a = box("a", {0, 0}, {100, 100}, 0, &layer);
  SceneNode& hidden = scene().root().add_child("hidden");
  hidden.set_active(false);
  host.start();
  host.step();
  EXPECT_EQ(scene().ray_test({0, 0}), &a);
  a.local_position = {300, 0, 0};
  EXPECT_EQ(scene().ray_test({0, 0}), nullptr) << "the node moved";
  EXPECT_EQ(scene().ray_test({300, 0}), &a);
  layer.local_position = {0, 200, 0};
  EXPECT_EQ(scene().ray_test({300, 0}), nullptr) << "its parent moved";
  EXPECT_EQ(scene().ray_test({300, 200}), &a);
  // Negative zero equals zero in a comparison but differs in its bits, so the scale has to be
  // treated as zero whichever sign it carries.
  layer.local_scale = {-0.f, 1, 1};
  EXPECT_EQ(scene().ray_test({300, 200}), nullptr) << "zero scale: nothing to hit";
  layer.local_scale = {1, 1, 1};
  layer.local_euler.z = 90;
  // Turning by 90 degrees takes the local (300, 0) to (0, 300), and the layer's own position adds
  // 200 to y.
  EXPECT_EQ(scene().ray_test({0, 500}), &a) << "its parent turned";
  layer.local_euler.z = 0;
  a.collider()->size = {10, 10};
  // A size of 10 reaches 5 to either side of x = 300, so 330 misses until the offset moves the
  // centre there.
  EXPECT_EQ(scene().ray_test({330, 200}), nullptr) << "the collider shrank";
  a.collider()->offset = {30, 0};
  EXPECT_EQ(scene().ray_test({330, 200}), &a) << "the collider moved off the node's centre";
  a.remove_collider();
  EXPECT_EQ(scene().ray_test({330, 200}), nullptr) << "the collider was removed";
  a.add_collider().size = {100, 100};
  EXPECT_EQ(scene().ray_test({300, 200}), &a) << "a collider again";
  // The local position is kept, not the world position: away from the layer at y = 200 the node
  // sits at (300, 0), which is where it is found once hidden becomes active.
  a.set_parent(&hidden);
  EXPECT_EQ(scene().ray_test({300, 200}), nullptr) << "moved under an inactive node";
  hidden.set_active(true);
  EXPECT_EQ(scene().ray_test({300, 0}), &a) << "which became active";
  // A collider deep under nodes that had none, added after the scene started.
  SceneNode& deep = scene().root().add_child("x").add_child("y").add_child("deep");
  deep.local_position = {-400, 0, 0};
  EXPECT_EQ(scene().ray_test({-400, 0}), nullptr);
  deep.add_collider().size = {20, 20};
  EXPECT_EQ(scene().ray_test({-400, 0}), &deep);
  // No step follows before the next ray test, so the node has not yet been freed and must be
  // passed over because it is marked for destruction.
  scene().destroy(deep);
  EXPECT_EQ(scene().ray_test({-400, 0}), nullptr) << "waiting for destruction already passes the point";
  SceneNode& copy = scene().instantiate(a, &scene().root());
  copy.local_position = {-400, 0, 0};
  EXPECT_EQ(scene().ray_test({-400, 0}), &copy) << "a template copy";
  // The step lets the pending destruction finish, and the copy must still be found afterwards.
  host.step();
  EXPECT_EQ(scene().ray_test({-400, 0}), &copy);
}

// Contacts come from collider settings as well as from movement: a pass that saw nothing change
// may end early, but never miss a change of size, offset, enabling or trigger.
TEST_F(InputTest, TriggerContactsFollowColliderSettingsOfStillNodes) {
  // Which of the two hears first depends on their handles.
  auto sorted = [](V v) {
    // Works on a copy and puts the pair into a fixed order, so that a comparison does not depend
    // on who heard first.
    std::sort(v.begin(), v.end());
    return v;
  };
  SceneNode& item = box("item", {0, 0}, {50, 50});
  item.collider()->trigger = true;
  SceneNode& t1 = box("t1", {200, 0}, {100, 100});
  host.start();
  host.step(3);
  take();
  // The item spans x from -25 to 25. At 100 wide t1 covers 150 to 250 and does not touch it; at
  // 400 it covers 0 to 400 and does. Three steps follow to show that a lasting overlap is reported
  // once.
  t1.collider()->size = {400, 100};
  host.step(3);
  EXPECT_EQ(sorted(only(take(), "tenter")), (V{"item:tenter t1", "t1:tenter item"})) << "once, when it grew";
  t1.collider()->enabled = false;
  host.step();
  EXPECT_EQ(sorted(only(take(), "tleave")), (V{"item:tleave t1", "t1:tleave item"}));
  t1.collider()->enabled = true;
  host.step();
  EXPECT_EQ(sorted(only(take(), "tenter")), (V{"item:tenter t1", "t1:tenter item"}));
  // Moves the collider's centre to x = 400, so it covers 200 to 600 and is clear of the item while
  // the node stays put.
  t1.collider()->offset = {200, 0};
  host.step();
  EXPECT_EQ(sorted(only(take(), "tleave")), (V{"item:tleave t1", "t1:tleave item"}));
  t1.collider()->offset = {0, 0};
  // Changed together with the offset and before the next step, so the pair overlaps again but
  // neither side is a trigger.
  item.collider()->trigger = false;
  host.step();
  EXPECT_EQ(only(take(), ":t"), V{}) << "no trigger in the pair: no contact";
  item.collider()->trigger = true;
  host.step();
  EXPECT_EQ(sorted(only(take(), "tenter")), (V{"item:tenter t1", "t1:tenter item"}));
}

TEST_F(InputTest, EnterAndLeaveFollowThePointer) {
  box("a", {0, 0}, {100, 100});
  host.start();
  host.pointer_move({0, 0});
  host.step();
  host.pointer_move({400, 0});
  host.step();
  const V j = take();
  EXPECT_EQ(only(j, "a:enter"), V{"a:enter"});
  EXPECT_EQ(only(j, "a:leave"), V{"a:leave"});
  // Comparing positions in the journal proves the order, which the two filtered lists cannot show.
  EXPECT_LT(std::find(j.begin(), j.end(), "a:enter"), std::find(j.begin(), j.end(), "a:leave"));
}

TEST_F(InputTest, TriggersWhileDraggingOneColliderOverTwoOthers) {
  // Follows the pointer while pressed, like an item dragged from the inventory.
  struct Follow : Behaviour {
    // Writing world coordinates into the local position works because the item hangs directly
    // under the root, which leaves them unchanged.
    void on_drag(const PointerEvent& e) override { node().local_position = {e.world.x, e.world.y, 0}; }
  };
  SceneNode& item = box("item", {-300, 0}, {50, 50});
  item.collider()->trigger = true;
  item.add<Follow>();
  box("t1", {0, 0}, {100, 100});
  box("t2", {300, 0}, {100, 100});
  host.start();
  host.step();
  take();
  // Moves about 10 units a step. The item touches t1 while their centres are less than 25 + 50 =
  // 75 apart and reaches t2 near x = 225, so it ends inside t2 and no leave from t2 is due yet.
  host.drag({-300, 0}, {300, 0}, 60);
  const V j = take();
  EXPECT_EQ(only(j, "item:t"), (V{"item:tenter t1", "item:tleave t1", "item:tenter t2"}));
  EXPECT_EQ(only(j, "t1:t"), (V{"t1:tenter item", "t1:tleave item"}));
  EXPECT_EQ(only(j, "t2:t"), V{"t2:tenter item"});
  scene().find("item")->set_active(false);
  host.step();
  // Only t2 hears this: the item is inactive by the time the contact ends.
  EXPECT_EQ(only(take(), "tleave"), V{"t2:tleave item"}) << "a contact ends when a collider goes inactive";
}

// The side that stays hears the contact end however the other side is freed: at once, by a
// delayed destroy (freed after the trigger pass) or from inside the enter call itself.
TEST(TriggerContacts, TheSideThatStaysHearsTheOtherSideDestroyed) {
  // Destroys the other node from within the enter callback, that is, while contacts are still
  // being reported.
  struct Killer : Behaviour {
    bool on_enter = false;
    void on_trigger_enter(SceneNode& o) override {
      if (on_enter) scene().destroy(o);
    }
  };
  struct Case {
    const char* how;
    bool on_enter;
    float delay;
  };
  for (const Case& c :
       {Case{"destroy now", false, 0}, Case{"delayed destroy", false, 0.1f}, Case{"destroy on enter", true, 0}}) {
    journal().clear();
    HeadlessHost host;
    Scene& s = host.scene();
    SceneNode& target = s.root().add_child("target");
    target.add_collider().size = {100, 100};
    add_recorder(target, "target");
    target.add<Killer>().on_enter = c.on_enter;
    // The item gets no recorder, so the trigger lines in the journal come from the target alone.
    SceneNode& item = s.root().add_child("item");
    item.add_collider().size = {50, 50};
    item.collider()->trigger = true;
    host.start();
    host.step(2);
    if (!c.on_enter) s.destroy(item, c.delay);
    // Twenty steps give the delayed destroy time to fall due and the leave time to be delivered.
    host.step(20);
    EXPECT_EQ(s.find("item"), nullptr) << c.how;
    V heard;
    for (const std::string& e : journal())
      if (e.rfind("target:t", 0) == 0) heard.push_back(e);
    // The whole list is compared, so a missing leave and a repeated one both fail.
    EXPECT_EQ(heard, (V{"target:tenter item", "target:tleave item"})) << c.how;
  }
}

TEST_F(InputTest, KeysWentDownThisFrameOnly) {
  // Counts frames from inside on_frame, because a key going down is visible for one frame only and
  // could not be seen after several steps.
  struct KeyWatch : Behaviour {
    void on_frame() override {
      if (scene().input().back_went_down()) ++backs;
      if (scene().input().key_held(Key::Left)) ++left_frames;
    }
    int backs = 0, left_frames = 0;
  };
  auto& w = scene().root().add<KeyWatch>();
  host.start();
  host.key_down(Key::Escape);
  // Escape stays down for three frames, yet back must count once; Left is then held for four
  // frames and must count in all of them.
  host.step(3);
  host.key_up(Key::Escape);
  host.key_down(Key::Left);
  host.step(4);
  EXPECT_EQ(w.backs, 1);
  EXPECT_EQ(w.left_frames, 4);
}

TEST_F(InputTest, ViewportMapsScreenToCanvas) {
  Viewport v;
  v.width = 2560;
  v.height = 1440;
  EXPECT_FLOAT_EQ(v.scale(), 2);
  // Screen coordinates start at the top left with y downwards, world coordinates at the centre
  // with y upwards. At scale 2 the top right corner (2560, 0) becomes (1280 - 640, 360 - 0) =
  // (640, 360).
  const Vec2 w = v.screen_to_world({2560, 0});
  EXPECT_FLOAT_EQ(w.x, 640);
  EXPECT_FLOAT_EQ(w.y, 360);
  v.width = 720;
  v.height = 1280;
  v.match = 1;  // match height: a tall phone shows the full reference height
  EXPECT_FLOAT_EQ(v.canvas_size().y, 720);
  // Matching the width instead fixes the canvas at 1280 across on this same 720 by 1280 screen.
  v.match = 0;
  EXPECT_FLOAT_EQ(v.canvas_size().x, 1280);
}

}  // namespace
}  // namespace lk::test
