#include "host/scene/key_focus.h"

#include <gtest/gtest.h>

#include "host/backend/headless/headless.h"
#include "host/services/dialogs.h"
#include "recorder.h"

namespace lk::test {
namespace {

// A picture that is carried while pressed and counts where it was let go.
class Carried : public Recorder {
 public:
  bool held = false;
  Vec2 released_at;
  void on_press(const PointerEvent& e) override {
    Recorder::on_press(e);
    held = true;
  }
  void on_drag(const PointerEvent& e) override { node().set_world_position({e.world.x, e.world.y, 0}); }
  void on_release(const PointerEvent& e) override {
    Recorder::on_release(e);
    held = false;
    released_at = e.world;
  }
  bool holds_pointer() const override { return held; }
};

class KeyFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal().clear();
    register_class<Carried>("Carried");
    // Reading order: a (top left), b (top right), c (bottom).
    box("c", {0, -200});
    box("b", {300, 200});
    box("a", {-300, 210});
    host.start();
    focus.attach(host.scene());
  }
  SceneNode& box(const std::string& name, Vec2 pos) {
    SceneNode& n = host.scene().root().add_child(name);
    n.local_position = {pos.x, pos.y, 0};
    n.add_collider().size = {100, 100};
    n.add_sprite().sorting_order = 1;
    add_recorder(n, name);
    return n;
  }
  void key(Key k) { host.tap_key(k); }
  std::string focused() { return focus.focused() ? focus.focused()->name() : "-"; }
  int count(const std::string& what) {
    int n = 0;
    for (const std::string& e : journal()) n += e == what;
    return n;
  }
  HeadlessHost host;
  KeyFocus focus;
};

TEST_F(KeyFocusTest, TabAndArrowsCycleInReadingOrderAndEnterTaps) {
  std::vector<std::string> seen;
  focus.on_focus_change = [&](SceneNode* n) { seen.push_back(n ? n->name() : "-"); };
  EXPECT_FALSE(host.node("key_focus_ring").active_self());
  key(Key::Enter);  // the first key only shows the ring
  EXPECT_EQ(focused(), "a");
  EXPECT_EQ(count("a:press"), 0);
  host.step();
  EXPECT_TRUE(host.node("key_focus_ring").active_in_hierarchy());
  key(Key::Tab);
  key(Key::Down);
  EXPECT_EQ(focused(), "c");
  key(Key::Right);  // wraps
  EXPECT_EQ(focused(), "a");
  host.key_down(Key::Shift);
  key(Key::Tab);
  host.key_up(Key::Shift);
  EXPECT_EQ(focused(), "c");
  key(Key::Up);
  EXPECT_EQ(focused(), "b");
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "a", "c", "b"}));
  key(Key::Space);
  host.step(2);
  EXPECT_EQ(count("b:press"), 1);
  EXPECT_EQ(count("b:release"), 1);
  EXPECT_FALSE(host.scene().input().primary_held());
  // The keys it uses never reach the game; Escape does.
  host.key_down(Key::Escape);
  host.step();
  EXPECT_TRUE(host.scene().input().key_held(Key::Escape));
  EXPECT_FALSE(host.scene().input().key_held(Key::Tab));
}

TEST_F(KeyFocusTest, AHiddenFocusIsSkippedAndTheRingFollows) {
  key(Key::Tab);
  key(Key::Tab);
  ASSERT_EQ(focused(), "b");
  host.node("b").set_active(false);
  host.step();
  // The ring does not vanish with its node: it goes to the first stop.
  EXPECT_EQ(focused(), "a");
  EXPECT_TRUE(host.node("key_focus_ring").active_self());
  host.node("a").local_position = {-100, 50, 0};
  host.step();
  EXPECT_NEAR(host.node("key_focus_ring").world_position().x, -100, 0.01);
  key(Key::Tab);
  EXPECT_EQ(focused(), "c");
}

// A layer opened by a key press covers the focused node: the ring goes to what the layer brought
// (not to a stop it covers, nor to one that was there before), and is announced there; when the
// layer goes, the ring returns to the node whose press opened it.
TEST_F(KeyFocusTest, TheRingLeavesACoveredNodeAndComesBackToTheOneThatOpenedTheLayer) {
  std::vector<std::string> seen;
  focus.on_focus_change = [&](SceneNode* n) { seen.push_back(n ? n->name() : "-"); };
  SceneNode& layer = host.scene().root().add_child("layer");
  SceneNode& shade = layer.add_child("shade");
  shade.add_collider() = {{800, 300}, {0, 0}, false, true, true};  // a backdrop over a and b
  shade.local_position = {0, 200, 0};
  shade.add_sprite().sorting_order = 10;
  SceneNode& ok = layer.add_child("ok");
  ok.local_position = {0, 150, 0};
  ok.add_collider().size = {80, 40};
  ok.add_sprite().sorting_order = 11;
  layer.set_active(false);
  host.step();
  key(Key::Tab);
  key(Key::Tab);
  ASSERT_EQ(focused(), "b");
  key(Key::Enter);
  host.step(2);
  ASSERT_EQ(count("b:press"), 1);
  layer.set_active(true);  // what the press opened
  host.step();
  EXPECT_EQ(focused(), "ok");
  layer.set_active(false);
  host.step();
  EXPECT_EQ(focused(), "b");
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "ok", "b"}));
  // With nothing new on the screen, a lost ring goes to the first stop.
  layer.set_active(true);
  ok.set_active(false);
  host.step();
  EXPECT_EQ(focused(), "c");
}

TEST_F(KeyFocusTest, ACarriedPictureIsDroppedOnTheChosenTargetOrPutBack) {
  SceneNode& item = host.scene().root().add_child("item");
  item.local_position = {-500, -300, 0};
  item.add_collider().size = {80, 80};
  item.add_sprite().sorting_order = 5;
  Carried& c = item.add<Carried>();
  c.label = "item";
  host.step();
  while (focused() != "item") key(Key::Tab);
  key(Key::Enter);
  host.step(2);
  ASSERT_TRUE(focus.carrying());
  EXPECT_TRUE(c.held);
  for (SceneNode* n : focus.order()) EXPECT_NE(n, &item);  // the carried picture is no target
  while (focused() != "b") key(Key::Tab);
  key(Key::Enter);
  host.step(15);
  EXPECT_FALSE(c.held);
  EXPECT_FALSE(focus.carrying());
  EXPECT_NEAR(c.released_at.x, 300, 0.5);
  EXPECT_NEAR(c.released_at.y, 200, 0.5);
  EXPECT_EQ(count("b:press"), 0);  // the drop is a release of the item, not a tap on b

  // Escape while carrying lets go where the press started.
  item.local_position = {-500, -300, 0};
  host.step();
  while (focused() != "item") key(Key::Tab);
  key(Key::Enter);
  host.step(2);
  ASSERT_TRUE(focus.carrying());
  key(Key::Escape);
  host.step(2);
  EXPECT_FALSE(c.held);
  EXPECT_NEAR(c.released_at.x, -500, 0.5);
  EXPECT_FALSE(host.scene().input().key_held(Key::Escape));
}

TEST_F(KeyFocusTest, EscapeTapsTheBackButtonOrReachesTheGame) {
  host.node("c").tag = "Back";
  key(Key::Escape);
  host.step();
  EXPECT_EQ(count("c:press"), 1);
  EXPECT_EQ(count("c:release"), 1);
  host.node("c").set_active(false);
  host.key_down(Key::Escape);
  host.step();
  EXPECT_TRUE(host.scene().input().key_held(Key::Escape));
}

// A dialog opened while the ring is in use takes it onto its focused button, the ring and the
// dialog's own highlight stay on the same button, the backdrop is never a stop, and closing it
// puts the ring back where it was. Without a ring in use, the first key starts on that button.
TEST_F(KeyFocusTest, ADialogTakesTheRingOntoItsFocusedButtonAndGivesItBack) {
  EngineDialogs dialogs;
  dialogs.attach(host.scene());
  std::vector<std::string> answers;
  auto ask = [&] {
    DialogRequest r{"Exit", "Leave the game?", {"Yes", "", "No"}};
    r.focus = DialogAnswer::Decline;
    dialogs.show(r, [&](DialogAnswer a) { answers.push_back(a == DialogAnswer::Accept ? "yes" : "no"); });
    host.step();
  };
  key(Key::Tab);
  key(Key::Tab);
  ASSERT_EQ(focused(), "b");
  ask();
  EXPECT_EQ(focused(), "decline");
  EXPECT_EQ(dialogs.focused(), int(DialogAnswer::Decline));
  std::vector<std::string> stops;
  for (SceneNode* n : focus.order()) stops.push_back(n->name());
  EXPECT_EQ(stops, (std::vector<std::string>{"accept", "decline"}));
  key(Key::Left);
  host.step();
  EXPECT_EQ(focused(), "accept");
  EXPECT_EQ(dialogs.focused(), int(DialogAnswer::Accept));
  key(Key::Right);
  key(Key::Enter);
  host.step(3);
  EXPECT_EQ(answers, (std::vector<std::string>{"no"}));
  EXPECT_EQ(focused(), "b");
  EXPECT_EQ(count("b:press"), 0);

  KeyFocus fresh;  // a player who has not used the keys yet
  fresh.attach(host.scene());
  ask();
  host.tap_key(Key::Enter);
  ASSERT_TRUE(fresh.focused());
  EXPECT_EQ(fresh.focused()->name(), "decline");
  EXPECT_EQ(KeyFocus::readable_name(*fresh.focused()), "No");
  EXPECT_TRUE(answers.size() == 1);  // the first key only shows the ring
  host.tap_key(Key::Enter);
  host.step(3);
  EXPECT_EQ(answers, (std::vector<std::string>{"no", "no"}));
}

TEST(KeyFocusNames, LabelsOrNamesMadeReadable) {
  SceneNode n("zoom_close");
  EXPECT_EQ(KeyFocus::readable_name(n), "zoom close");
  n.set_name("spot12");
  EXPECT_EQ(KeyFocus::readable_name(n), "spot 12");
  n.set_name("setting_btn");
  EXPECT_EQ(KeyFocus::readable_name(n), "setting btn");
  n.set_name("Play_Page");
  EXPECT_EQ(KeyFocus::readable_name(n), "play page");
  n.set_name("rightArrow");
  EXPECT_EQ(KeyFocus::readable_name(n), "right arrow");
  n.label = "Brass key";
  EXPECT_EQ(KeyFocus::readable_name(n), "Brass key");
}

}  // namespace
}  // namespace lk::test
