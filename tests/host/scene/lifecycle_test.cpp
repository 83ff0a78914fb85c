/*
 * Runs scene nodes through activation, frames, copying and destruction on a headless host and
 * checks the exact order of the calls their behaviours get; the last tests cover paths, coordinate
 * conversions and sprite bounds. Recorder behaviours append "label:event" strings to one shared
 * journal, and take() hands back what has gathered there and empties it, so an expectation covers
 * only the time since the previous take(). Behaviour calls begin with host.start(), and
 * host.step() then runs whole frames. Some tests therefore build and deactivate nodes before the
 * start, to keep the journal empty until the change under test.
 */
#include <gtest/gtest.h>

#include "host/backend/headless/headless.h"
#include "recorder.h"

namespace lk::test {
namespace {

class Lifecycle : public ::testing::Test {
 protected:
  // The journal is one static list for the whole process, so entries left by an earlier test would
  // show up in the first take() of the next.
  void SetUp() override { journal().clear(); }
  HeadlessHost host;
  Scene& scene() { return host.scene(); }
  std::vector<std::string> take() {
    // Plain auto drops the reference that journal() returns, which makes j a copy; with auto& the
    // clear below would empty the result too.
    auto j = journal();
    journal().clear();
    return j;
  }
};

using V = std::vector<std::string>;

// Follows one node through its whole life. Create and first frame happen once, while activate and
// deactivate repeat with the flag; a destroyed node stays findable until the frame ends and gets
// its deactivate before its destroy.
TEST_F(Lifecycle, ActivateDeactivateReactivateOrder) {
  SceneNode& n = scene().root().add_child("n");
  n.set_active(false);
  add_recorder(n, "a");
  host.start();
  host.step();
  EXPECT_EQ(take(), V{}) << "an inactive node gets no calls";

  n.set_active(true);
  EXPECT_EQ(take(), (V{"a:create", "a:activate"})) << "created/activated at once, inside set_active";
  host.step();
  EXPECT_EQ(take(), V{"a:first"});
  n.set_active(false);
  EXPECT_EQ(take(), V{"a:deactivate"});
  n.set_active(true);
  host.step();
  EXPECT_EQ(take(), V{"a:activate"}) << "no second create or first frame";
  scene().destroy(n);
  EXPECT_EQ(take(), V{}) << "destruction waits for the end of the frame";
  EXPECT_NE(scene().find("n"), nullptr);
  host.step();
  EXPECT_EQ(take(), (V{"a:deactivate", "a:destroy"}));
  EXPECT_EQ(scene().find("n"), nullptr);
}

TEST_F(Lifecycle, FirstFrameRunsBeforeFirstUpdate) {
  SceneNode& n = scene().root().add_child("n");
  Recorder& r = add_recorder(n, "a");
  // Frame entries are off by default, so the other tests can step without "frame" lines in their
  // expected journals.
  r.log_frames = true;
  host.start();
  EXPECT_EQ(take(), (V{"a:create", "a:activate"}));
  host.step(2);
  // Two steps give one "first" and two "frame" entries: the step that runs the first-frame call
  // goes on to a normal update as well.
  EXPECT_EQ(take(), (V{"a:first", "a:frame", "a:frame"}));
}

TEST_F(Lifecycle, ActivationCascadesThroughSubtreeInTreeOrder) {
  SceneNode& p = scene().root().add_child("p");
  SceneNode& c1 = p.add_child("c1");
  SceneNode& c2 = p.add_child("c2");
  SceneNode& g = c1.add_child("g");
  c2.set_active(false);  // its own flag keeps it out of the cascade
  add_recorder(p, "p");
  add_recorder(c1, "c1");
  add_recorder(c2, "c2");
  add_recorder(g, "g");
  p.set_active(false);
  host.start();
  EXPECT_EQ(take(), V{});
  p.set_active(true);
  // Each node finishes both its create and its activate before a child gets either, so a child may
  // rely on an active parent. There is no c2 entry, not even a create, because its own flag is
  // off.
  EXPECT_EQ(take(), (V{"p:create", "p:activate", "c1:create", "c1:activate", "g:create", "g:activate"}));
  EXPECT_FALSE(c2.active_in_hierarchy());
  p.set_active(false);
  // Deactivation also runs from parent to child, not in reverse.
  EXPECT_EQ(take(), (V{"p:deactivate", "c1:deactivate", "g:deactivate"}));
  // active_self() is the node's own flag, which the parent's change leaves alone;
  // active_in_hierarchy() also depends on the ancestors.
  EXPECT_TRUE(g.active_self());
  EXPECT_FALSE(g.active_in_hierarchy());
}

// The cascade has to look at the node's state again after running its behaviours. If it went on to
// the children regardless, c would log a create and an activate under a parent that is already
// off.
TEST_F(Lifecycle, DeactivationInsideActivationStopsTheCascade) {
  struct Closer : Behaviour {
    void on_activate() override { node().set_active(false); }
  };
  SceneNode& p = scene().root().add_child("p");
  SceneNode& c = p.add_child("c");
  add_recorder(c, "c");
  p.set_active(false);
  // Added while p is inactive, so Closer first acts inside the set_active(true) below and not at
  // the start.
  p.add<Closer>();
  host.start();
  p.set_active(true);
  EXPECT_FALSE(p.active_in_hierarchy());
  EXPECT_EQ(take(), V{}) << "the child never became active";
}

TEST_F(Lifecycle, TemplateCopyGetsFreshBehaviours) {
  SceneNode& templ = scene().root().add_child("templ");
  templ.add_child("inner").add_sprite().sorting_order = 7;
  Recorder& orig = add_recorder(templ, "t");
  // Recorder::bind doesn't list ticks, yet the copy below arrives with the value, so copying isn't
  // limited to bound fields.
  orig.ticks = 42;
  templ.set_active(false);
  host.start();
  host.step();
  SceneNode& copy = scene().instantiate(templ, &scene().root());
  EXPECT_EQ(take(), V{}) << "copy of an inactive template stays inactive";
  copy.set_name("copy");
  // The copy brings the label "t" along; renaming it before activation lets the journal tell the
  // copy from the template.
  copy.get<Recorder>()->label = "c";
  copy.set_active(true);
  EXPECT_EQ(take(), (V{"c:create", "c:activate"}));
  host.step();
  EXPECT_EQ(take(), V{"c:first"});
  EXPECT_EQ(copy.get<Recorder>()->ticks, 43) << "fields are copied (42), then one frame ran";
  ASSERT_NE(copy.find("inner"), nullptr);
  EXPECT_EQ(copy.find("inner")->sprite()->sorting_order, 7);
  EXPECT_NE(copy.find("inner"), templ.find("inner"));
}

// A reference to a node inside the template must follow into the copy, or the copy would act on
// the template's nodes. A reference to a node outside it has no counterpart and stays as it was.
TEST_F(Lifecycle, TemplateCopyRepointsReferencesIntoTheCopy) {
  struct Holder : Behaviour {
    NodeRef target;
    static void bind(Binder<Holder>& b) { b.field("target", &Holder::target); }
  };
  register_class<Holder>("TestHolder");
  SceneNode& templ = scene().root().add_child("templ");
  SceneNode& inner = templ.add_child("inner");
  SceneNode& outside = scene().root().add_child("outside");
  templ.add<Holder>().target = &inner;
  templ.add_child("second").add<Holder>().target = &outside;
  host.start();
  SceneNode& copy = scene().instantiate(templ);
  EXPECT_EQ(copy.get<Holder>()->target.get(), copy.find("inner"));
  EXPECT_EQ(copy.find("second")->get<Holder>()->target.get(), &outside);
}

// Pointer sits on the template's top node and refers to a behaviour on a child. The child's copy
// comes later in tree order, so the reference can't be settled while the top node alone has been
// copied.
TEST_F(Lifecycle, TemplateCopyRepointsBehaviourReferencesToLaterNodes) {
  struct Pointer : Behaviour {
    BehaviourRef<Recorder> rec;
    static void bind(Binder<Pointer>& b) { b.field("rec", &Pointer::rec); }
  };
  register_class<Pointer>("TestPointer");
  SceneNode& templ = scene().root().add_child("templ");
  Recorder& inner = add_recorder(templ.add_child("inner"), "inner");
  templ.add<Pointer>().rec = &inner;
  host.start();
  SceneNode& copy = scene().instantiate(templ);
  EXPECT_EQ(copy.get<Pointer>()->rec.get(), copy.find("inner")->get<Recorder>());
}

TEST_F(Lifecycle, ANodeShownAgainInsideItsDeactivationKeepsItsBehavioursActive) {
  struct Stubborn : Behaviour {
    void on_deactivate() override { node().set_active(true); }
  };
  SceneNode& n = scene().root().add_child("n");
  // Stubborn has to be added before the recorder: it is then told first and switches the node back
  // on before b's turn comes.
  n.add<Stubborn>();
  add_recorder(n, "b");
  add_recorder(n.add_child("child"), "c");
  host.start();
  host.step();
  // Drops the create, activate and first entries, so the next check sees only the effect of
  // set_active(false).
  take();
  n.set_active(false);
  ASSERT_TRUE(n.active_in_hierarchy());
  EXPECT_EQ(take(), V{}) << "b and the child were never told the node went away";
  scene().destroy(n);
  host.step();
  // Switching the node back on doesn't save it from destruction. The whole subtree is deactivated
  // before any part of it is destroyed, so a destroy call never meets a sibling or child that is
  // still active.
  EXPECT_EQ(take(), (V{"b:deactivate", "c:deactivate", "b:destroy", "c:destroy"}));
}

TEST_F(Lifecycle, ComponentsAreGetOrAdd) {
  SceneNode& n = scene().root().add_child("n");
  n.add_collider().size = {3, 4};
  EXPECT_EQ(n.add_collider().size, (Vec2{3, 4})) << "adding again returns the existing collider";
  Recorder& r = add_recorder(n, "a");
  // Behaviours follow the same rule: a second add of the same class returns the instance already
  // on the node.
  EXPECT_EQ(&n.add<Recorder>(), &r);
}

TEST_F(Lifecycle, BehaviourAddedAtRunTimeGetsFirstFrameNextFrameBeforeDelayedCalls) {
  struct Late : Behaviour {
    void on_first_frame() override { journal().push_back("late:first"); }
  };
  struct Adder : Behaviour {
    void on_frame() override {
      // Without this guard each frame would log another "added", and the final journal would not
      // match.
      if (done) return;
      done = true;
      node().add<Late>();
      journal().push_back("added");
    }
    bool done = false;
  };
  SceneNode& n = scene().root().add_child("n");
  Recorder& r = add_recorder(n, "r");
  n.add<Adder>();
  host.start();
  host.step();  // Adder adds Late in this frame's update
  // Throws away the frame in which Late was added. Had its first-frame call run in that same
  // frame, it would be lost here and the expectation below would fail.
  take();
  // A delay of zero still doesn't run the call on the spot; it waits for the next step, where it
  // comes after the first-frame calls.
  invoke(&r, &Recorder::other_op, 0.f);
  host.step();
  EXPECT_EQ(take(), (V{"late:first", "r:other"})) << "first frame precedes that frame's delayed calls";
}

// Checks that skipping classes without an on_frame loses no update. Registration works out
// runs_frames for each class, and nodes that gain a ticking behaviour later, by add or by copy,
// must still be reached.
TEST_F(Lifecycle, FrameUpdatesReachClassesWithAnOnFrameWhereverTheyAre) {
  struct Quiet : Behaviour {
    void on_first_frame() override { journal().push_back("quiet:first"); }
  };
  struct Ticker : Behaviour {
    void on_frame() override { ++ticks; }
    int ticks = 0;
  };
  struct FromTicker : Ticker {};
  EXPECT_FALSE(register_class<Quiet>("TestQuiet").runs_frames);
  EXPECT_TRUE(register_class<Ticker>("TestTicker").runs_frames);
  EXPECT_TRUE(register_class<FromTicker>("TestFromTicker").runs_frames) << "inherits an on_frame";
  SceneNode& top = scene().root().add_child("top");
  // Until the later adds, this branch holds nothing that needs a frame update, so the tree has to
  // notice when that changes.
  top.add<Quiet>();
  host.start();
  host.step();
  EXPECT_EQ(take(), V{"quiet:first"}) << "a class without on_frame still gets its other calls";
  // Added after the start, below nodes that had nothing to update: each one is reached.
  SceneNode& deep = top.add_child("a").add_child("deep");
  Ticker& t = deep.add<Ticker>();
  FromTicker& f = top.add_child("b").add<FromTicker>();
  struct Unregistered : Behaviour {
    void on_frame() override { ++ticks; }
    int ticks = 0;
  };
  Unregistered& u = top.add_child("c").add<Unregistered>();
  // Copied before any step, while the original's ticks is still 0, so the 3 expected below comes
  // from the copy's own updates.
  SceneNode& copy = scene().instantiate(*top.find("a"), &scene().root());
  host.step(3);
  EXPECT_EQ(t.ticks, 3) << "every frame from the next one on";
  EXPECT_EQ(f.ticks, 3);
  EXPECT_EQ(u.ticks, 3) << "a class unknown to the registry counts as having an on_frame";
  ASSERT_NE(copy.find("deep"), nullptr);
  EXPECT_EQ(copy.find("deep")->get<Ticker>()->ticks, 3) << "a template copy's";
  deep.set_active(false);
  host.step();
  EXPECT_EQ(t.ticks, 3) << "inactive: no update";
}

TEST_F(Lifecycle, ParentPathsAndSiblings) {
  SceneNode& a = scene().root().add_child("a");
  SceneNode& b = a.add_child("b");
  a.add_child("c");
  b.set_active(false);
  EXPECT_EQ(scene().find("a/b"), &b) << "path lookups find inactive nodes";
  EXPECT_EQ(b.path(), "a/b");
  // The ".." step goes from b up to a, and the lookup then continues down to c.
  EXPECT_EQ(scene().find("a/b/../c")->name(), "c");
  EXPECT_EQ(scene().find("a/x"), nullptr);
  EXPECT_EQ(b.sibling_index(), 0);
  // An index past the end is clamped: with two children, 5 becomes 1, and c moves to the front.
  b.set_sibling_index(5);
  EXPECT_EQ(b.sibling_index(), 1);
  EXPECT_EQ(a.child(0)->name(), "c");
}

TEST_F(Lifecycle, WorldLocalConversionsAndScales) {
  SceneNode& layer = scene().root().add_child("layer");
  layer.local_scale = {100, 100, 0};  // zero z scale must be harmless
  layer.local_position = {10, 20, 0};
  SceneNode& box = layer.add_child("box");
  box.local_position = {1.5f, -2, 0};
  const Vec3 w = box.world_position();
  // Scale applies before the offset: x is 10 + 1.5 * 100 = 160 and y is 20 - 2 * 100 = -180.
  EXPECT_FLOAT_EQ(w.x, 160);
  EXPECT_FLOAT_EQ(w.y, -180);
  const Vec2 back = layer.world_to_local({160, -180});
  EXPECT_FLOAT_EQ(back.x, 1.5f);
  EXPECT_FLOAT_EQ(back.y, -2);
  box.set_world_position({10, 20, 3});
  // World (10, 20) is the layer's own origin, hence local 0. For z the parent's scale is 0 and
  // can't be divided by, so the offset of 3 passes through unchanged.
  EXPECT_FLOAT_EQ(box.local_position.x, 0);
  EXPECT_FLOAT_EQ(box.local_position.z, 3);
  box.local_euler.z = -90;
  EXPECT_FLOAT_EQ(box.z_rotation(), 270) << "z angles are reported in [0, 360)";
  box.local_euler.z = 720;
  EXPECT_FLOAT_EQ(box.world_z_rotation(), 0);
}

TEST_F(Lifecycle, SpriteDrawnBounds) {
  SceneNode& n = scene().root().add_child("n");
  Sprite& s = n.add_sprite();
  s.size = {2, 1};
  s.pivot = {0, 0};
  n.local_position = {5, 5, 0};
  n.local_scale = {10, 10, 1};
  const Rect r = n.sprite_drawn_bounds();
  // A pivot of (0, 0) puts the rectangle's minimum corner on the node's position; the size is 2 *
  // 10 by 1 * 10.
  EXPECT_FLOAT_EQ(r.x, 5);
  EXPECT_FLOAT_EQ(r.y, 5);
  EXPECT_FLOAT_EQ(r.w, 20);
  EXPECT_FLOAT_EQ(r.h, 10);
  EXPECT_EQ(n.sprite_size_in_parent(), (Vec2{20, 10}));
}

}  // namespace
}  // namespace lk::test
