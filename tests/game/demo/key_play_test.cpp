// Keyboard play and what a screen reader hears on the shipped game: where the focus ring goes
// when the screen changes under it, and what its stops are called.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/tools/game_host.h"
#include "host/log.h"
#include "host/scene/key_focus.h"
#include "host/services/announcer.h"
#include "tests/game/shipped_game.h"

namespace lk::test {
namespace {

void key(GameHost& g, Key k) {
  g.host().key_down(k);
  g.host().key_up(k);
  g.host().step();
}
// Tabs until `path` has the ring.
bool focus(GameHost& g, const std::string& path) {
  SceneNode* t = g.find(path);
  for (int i = 0; i < 60 && t && g.keys().focused() != t; ++i) key(g, Key::Tab);
  return t && g.keys().focused() == t;
}
void enter(GameHost& g) {
  g.host().key_down(Key::Enter);
  g.host().step();
  g.host().key_up(Key::Enter);
  g.host().step(2);
  g.wait(0.6f);
}
// The focused node's path, marked when a tap would not reach it.
std::string ring(GameHost& g) {
  SceneNode* f = g.keys().focused();
  if (!f) return "no focus";
  const std::vector<SceneNode*> o = g.keys().order();
  const bool ring_shown = g.shown("key_focus_ring");
  return f->path() + (std::find(o.begin(), o.end(), f) == o.end() ? " (not reachable)" : "") +
         (ring_shown ? "" : " (no ring)");
}

TEST(KeyPlay, TheRingStaysOnSomethingReachableWhenTheScreenChanges) {
  set_log_echo(false);
  GameHost g(shipped_game_dir());
  ASSERT_EQ(g.start(), "");
  ASSERT_EQ(to_first_room(g), "");
  // A view closed with Escape while the ring is inside it: back to the spot that opened it.
  ASSERT_TRUE(focus(g, "Bg1/spot8"));
  enter(g);
  ASSERT_TRUE(g.shown("zoom_container/zoom8"));
  EXPECT_EQ(ring(g).rfind("zoom_container/", 0), 0u) << ring(g);
  ASSERT_TRUE(focus(g, "zoom_container/zoom8/b1"));
  key(g, Key::Escape);
  g.wait(0.6f);
  ASSERT_FALSE(g.shown("zoom_container/zoom8"));
  EXPECT_EQ(ring(g), "Bg1/spot8");
  // A panel opened over the focused button takes the ring; so does a dialog over the panel, and
  // closing the dialog gives it back to the panel, not to the covered button.
  ASSERT_TRUE(focus(g, "Menu/setting_btn"));
  enter(g);
  ASSERT_TRUE(focus(g, "Menu/Walkthrough"));
  enter(g);
  ASSERT_TRUE(g.shown("Hints/panel"));
  EXPECT_EQ(ring(g).rfind("Hints/panel/", 0), 0u) << ring(g);
  const std::string in_panel = ring(g);
  g.dialogs().show({"Exit", "Leave the game?", {"Yes", "", "No"}}, [](DialogAnswer) {});
  g.host().step(2);
  EXPECT_EQ(ring(g).rfind("dialog/", 0), 0u) << ring(g);
  g.dialogs().answer(DialogAnswer::Decline);
  g.host().step(2);
  EXPECT_EQ(ring(g), in_panel);
  set_log_echo(true);
}

// Every stop of the rooms and the bar reads as what it is, by a label or by the words it shows;
// the empty inventory boxes are no stops.
TEST(KeyPlay, TheRoomsStopsReadAsWhatTheyAre) {
  set_log_echo(false);
  GameHost g(shipped_game_dir());
  ASSERT_EQ(g.start(), "");
  ASSERT_EQ(to_first_room(g), "");
  auto check = [&](const char* where) {
    for (SceneNode* n : g.keys().order()) {
      const std::string said = KeyFocus::readable_name(*n);
      EXPECT_TRUE(!n->label.empty() || control_text(*n)) << where << ": " << n->path() << " reads \"" << said << "\"";
      EXPECT_NE(said.find_first_not_of("0123456789 "), std::string::npos) << where << ": " << n->path();
    }
  };
  check("hall");
  ASSERT_EQ(g.tap("Bg1/door3"), "");
  g.wait(0.5f);
  ASSERT_EQ(g.tap("Bg1/door3/object/obj2"), "");
  g.wait(1.5f);
  check("hall, a coin taken");
  const std::vector<SceneNode*> stops = g.keys().order();
  EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [](SceneNode* n) {
    return KeyFocus::readable_name(*n) == "Old coin";
  })) << "the coin in the bar";
  ASSERT_EQ(g.tap("inventory/right_arw"), "");
  g.wait(1);
  check("study");
  set_log_echo(true);
}

// A setting changed from the keyboard is read back with its new value.
TEST(KeyPlay, ASettingChangedWithTheKeysIsReadWithItsNewValue) {
  set_log_echo(false);
  GameHost g(shipped_game_dir());
  ASSERT_EQ(g.start(), "");
  Announcer said;
  said.attach(g.scene(), &g.keys(), &g.dialogs());
  g.host().add_frame_hook([&] { said.poll(); });
  ASSERT_EQ(to_first_room(g), "");
  ASSERT_TRUE(focus(g, "Menu/setting_btn"));
  enter(g);
  ASSERT_TRUE(focus(g, "Menu/text_size"));
  enter(g);
  const std::vector<std::string>& lines = said.said();
  EXPECT_EQ(lines.back(), "Text size: 1.25x");
  set_log_echo(true);
}

// A picture dragged with the pointer passes over the key-focused spot: the ring stays there.
TEST(KeyPlay, AMouseDragOverTheFocusedSpotLeavesTheRingThere) {
  const ScopedLogEcho quiet(false);
  GameHost g(shipped_game_dir());
  ASSERT_EQ(g.start(), "");
  ASSERT_EQ(to_first_room(g), "");
  ASSERT_EQ(g.tap("Bg1/door3"), "");
  g.wait(0.5f);
  ASSERT_EQ(g.tap("Bg1/door3/object/obj2"), "");  // the coin, into the bar
  g.wait(1.5f);
  SceneNode* spot = g.find("Bg1/spot8");
  for (int i = 0; i < 60 && g.keys().focused() != spot; ++i) g.host().tap_key(Key::Tab);
  ASSERT_EQ(g.keys().focused(), spot);
  SceneNode* coin = nullptr;
  for (SceneNode* n : g.keys().order())
    if (KeyFocus::readable_name(*n) == "Old coin") coin = n;
  ASSERT_TRUE(coin);
  Scene& s = g.scene();
  auto px = [&](SceneNode* n) { return s.viewport().world_to_screen(n->local_to_world(n->collider()->offset)); };
  const Vec2 from = px(coin), to = px(spot);
  s.input().pointer_down(from);
  g.host().step();
  for (int i = 1; i <= 30; ++i) {
    s.input().pointer_move(from + (to - from) * (float(i) / 30.f));
    g.host().step();
  }
  EXPECT_EQ(g.keys().focused(), spot) << "over the spot";
  s.input().pointer_move(from);  // taken back to the bar and let go there
  g.host().step();
  s.input().pointer_up(from);
  g.host().step(10);
  EXPECT_EQ(g.keys().focused(), spot) << "after the drag";
}

}  // namespace
}  // namespace lk::test
