/*
 * Drives a pop-up carousel of game slots on a headless host, with simulated drags and taps.
 * Pointer input changes the scroll bar's value, which moves the content; the slot nearest the
 * centre then sets Global::popup_current_level, the caption and the look of slots and indicators.
 * A test calls build() first, which wires the scene, starts the host and opens the pop-up, and it
 * lets two seconds pass after a gesture before reading where the carousel settled. Levels count
 * from 0 and slot names from 1, so level 2 is game3.
 */
#include <gtest/gtest.h>

#include "game/core/Global.h"
#include "game/promo/Android_Game_Popup.h"
#include "game/promo/swipe.h"
#include "game/register.h"
#include "game/rooms/Property.h"
#include "host/backend/headless/headless.h"
#include "host/log.h"
#include "host/scene/registry.h"
#include "host/scene/scroll_bar.h"

namespace lk::test {
namespace {

constexpr float kSpacing = 300;  // canvas units between slots
const char* kContent = "Game_Popup/Scroll View/Viewport/Content";

// The pop-up's carousel: `slots` slots game1 ... gameN 300 units apart, a ScrollBar on the
// scroll view moving the content, one indicator per slot, and a controller whose catalogue has
// a web address per slot.
class Carousel : public ::testing::Test {
 protected:
  // Global keeps static state such as popup_loaded and popup_current_level, which outlives a
  // test's host. Resetting it here keeps one test's position out of the next.
  void SetUp() override {
    register_game_classes();
    Registry::instance().reset_class_state();
    clear_log();
    set_log_echo(false);
  }
  void TearDown() override { set_log_echo(true); }

  // Builds the whole scene and wires the components to each other before host.start(). It adds to
  // the current root, so a second call in one test needs the class state reset and the host
  // restarted first.
  void build(int slots = 5) {
    SceneNode& root = host.scene().root();
    global = &root.add<Global>();
    global->testing = false;
    for (int i = 0; i < slots; ++i)
      global->Popup_allGames.push_back(
          {"", "", "G" + std::to_string(i + 1), "Web", "https://games.example/g" + std::to_string(i + 1), "", ""});
    SceneNode& popup = root.add_child("Game_Popup");
    popup.local_position = {0, 800, 0};
    popup.add_child("Game_Type").add_text();
    SceneNode& view = popup.add_child("Scroll View");
    view.add_collider().size = {1200, 300};
    SceneNode& content = view.add_child("Viewport").add_child("Content");
    SceneNode& dots = popup.add_child("dots");
    dots.local_position = {0, -200, 0};
    for (int i = 0; i < slots; ++i) {
      SceneNode& s = content.add_child("game" + std::to_string(i + 1));
      s.local_position = {float(i) * kSpacing, 0, 0};
      s.add_collider().size = {200, 200};
      Property& p = s.add<Property>();
      // val counts from 1 like the slot's name, pro from 0 like the level.
      p.val = i + 1;
      p.pro = i;
      for (const char* part : {"bg", "game_icon", "playstore", "play_web"}) s.add_child(part).add_sprite();
      SceneNode& d = dots.add_child("dot" + std::to_string(i));
      // Centred for five indicators, at x -80 to 80. Other counts run off centre, seven up to 160,
      // which does no harm because tests find them by position in the list.
      d.local_position = {float(i - 2) * 40, 0, 0};
      d.add_sprite();
      d.add_collider().size = {30, 30};
    }
    ScrollBar& bar = view.add<ScrollBar>();
    bar.content = &content;
    // Full travel is the distance from first to last slot, 4 * 300 = 1200 for five. The lower
    // bound of 1 keeps a single slot's travel at 300 instead of zero.
    bar.travel = kSpacing * float(std::max(slots - 1, 1));
    sw = &content.add<swipe>();
    sw->scrollbar = &view;
    sw->imageContent = &dots;
    sw->starting_Button = dots.children().empty() ? nullptr : dots.children()[0].get();
    pop = &popup.add<Android_Game_Popup>();
    pop->Game_Container = &content;
    host.start();
    host.step(3);
    // popup_loaded is set by hand before opening the pop-up, and the two seconds after it cover
    // both the slide from y 800 to 0 and the settling on a slot.
    Global::popup_loaded = true;
    global->popup_open();
    host.step_seconds(2);
  }
  ScrollBar& bar() { return *host.node("Game_Popup/Scroll View").get<ScrollBar>(); }
  SceneNode& slot(int n) { return host.node(std::string(kContent) + "/game" + std::to_string(n)); }
  // By position: the carousel renames indicators it runs to.
  SceneNode& dot(int i) { return *host.node("Game_Popup/dots").children()[size_t(i)]; }
  std::string caption() { return host.node("Game_Popup/Game_Type").text()->text; }

  HeadlessHost host;
  Global* global = nullptr;
  swipe* sw = nullptr;
  Android_Game_Popup* pop = nullptr;
};

TEST_F(Carousel, SlidesInAndCentresTheMiddleSlotWithItsCaption) {
  build();
  EXPECT_FLOAT_EQ(host.node("Game_Popup").local_position.y, 0);
  // Five slots have their stops at 0, 0.25, 0.5, 0.75 and 1. At 0.5 the content has moved 600
  // units, which is where game3 stands. The tolerance of 0.01 equals 12 units of travel, hence the
  // 15 allowed for its position.
  EXPECT_NEAR(bar().value, 0.5f, 0.01f);
  EXPECT_EQ(Global::popup_current_level, 2);
  EXPECT_EQ(caption(), global->game_type[2]);
  EXPECT_NEAR(slot(3).world_position().x, 0, 15);
  EXPECT_NEAR(slot(3).local_scale.x, 1, 0.01f);
  // Two slots (6 units) off centre: faded and shrunk to 2 / 6.
  EXPECT_NEAR(slot(1).local_scale.x, 1.f / 3, 0.03f);
  EXPECT_NEAR(slot(1).find_child("game_icon")->sprite()->alpha(), 1.f / 3, 0.03f);
  EXPECT_NEAR(dot(2).local_scale.x, 1.2f, 0.01f);
  EXPECT_NEAR(dot(0).local_scale.x, 0.8f, 0.01f);
  EXPECT_EQ(dot(2).sprite()->color.a, sw->colors[1].a);
  EXPECT_EQ(dot(1).sprite()->color.a, sw->colors[0].a);
}

TEST_F(Carousel, SwipesMoveOneSlotAndLongDragsSettleOnTheNearestStop) {
  build();
  // A short swipe to the left that leaves the same slot centred moves on to the next one.
  host.drag(Vec2{100, 0}, Vec2{60, 0}, 4);
  // The drag of 40 units is well below half the spacing of 300, so game3 is still nearest the
  // centre on release. The extra step is what takes the bar from 0.5 to 0.75.
  host.step_seconds(2);
  EXPECT_EQ(Global::popup_current_level, 3);
  EXPECT_NEAR(bar().value, 0.75f, 0.01f);
  // ... and to the right goes back.
  host.drag(Vec2{-100, 0}, Vec2{-60, 0}, 4);
  host.step_seconds(2);
  EXPECT_EQ(Global::popup_current_level, 2);
  // A long drag that centres another slot settles there without a further step.
  host.drag(Vec2{400, 0}, Vec2{-230, 0}, 12);
  // The drag covers 630 units, a little over two slots, and so leads from level 2 to level 4.
  host.step_seconds(2);
  EXPECT_EQ(Global::popup_current_level, 4);
  EXPECT_NEAR(bar().value, 1.f, 0.01f);
  EXPECT_EQ(caption(), global->game_type[4]);
  // No step beyond the last slot, and the bar never leaves 0 ... 1.
  host.drag(Vec2{400, 0}, Vec2{-800, 0}, 12);
  host.step_seconds(2);
  EXPECT_EQ(Global::popup_current_level, 4);
  EXPECT_LE(bar().value, 1.f);
}

TEST_F(Carousel, OnlyATapOnTheCentredSlotOpensItsGame) {
  build();
  // game2 and game4 stand one slot to either side of the centred game3. They can be tapped but
  // must open nothing.
  host.tap(std::string(kContent) + "/game2");
  host.tap(std::string(kContent) + "/game4");
  EXPECT_TRUE(host.platform().opened_urls.empty());
  // A swipe that starts on the centred slot scrolls; its release is not a tap.
  const Vec2 centre = host.point_of(slot(3));
  host.drag(centre, centre + Vec2{-30, 0}, 4);
  EXPECT_TRUE(host.platform().opened_urls.empty());
  host.step_seconds(2);
  // The short swipe moved on by one slot, so game4, refused above, is now centred. The same tap
  // opens its address exactly once.
  ASSERT_EQ(Global::popup_current_level, 3);
  host.tap(std::string(kContent) + "/game4");
  ASSERT_EQ(host.platform().opened_urls.size(), 1u);
  EXPECT_EQ(host.platform().opened_urls[0], "https://games.example/g4");
}

TEST_F(Carousel, AnIndicatorTapRunsToItsSlot) {
  build();
  host.tap_at(host.point_of(dot(4)));
  host.step_seconds(2);
  EXPECT_EQ(Global::popup_current_level, 4);
  EXPECT_NEAR(bar().value, 1.f, 0.01f);
  EXPECT_EQ(dot(4).name(), ".") << "the indicator run to takes the name \".\"";
  // The tap before this one renamed an indicator, so dot() goes by index and not by name.
  host.tap_at(host.point_of(dot(1)));
  host.step_seconds(2);
  EXPECT_EQ(Global::popup_current_level, 1);
}

// One slot leaves no gap to divide the bar's range by, and seven slots give levels 5 and 6, for
// which the five captions have no entry.
TEST_F(Carousel, OddSlotCountsNeitherDivideByZeroNorReadPastTheCaptions) {
  for (int n : {1, 7}) {
    SCOPED_TRACE(n);
    Registry::instance().reset_class_state();
    host.restart();
    build(n);
    ASSERT_EQ(sw->stops().size(), size_t(n));
    for (float s : sw->stops()) EXPECT_TRUE(s >= 0 && s <= 1);
    // Seven slots also open on level 2, not on their middle one, which would be 3.
    EXPECT_EQ(Global::popup_current_level, n == 1 ? 0 : 2);
    // 1200 units are four slot spacings, enough to get from level 2 past level 4 when there are
    // seven. With a single slot the drag just has to pass without trouble.
    host.drag(Vec2{300, 0}, Vec2{-900, 0}, 12);
    host.step_seconds(2);
    if (n == 7) {
      EXPECT_GT(Global::popup_current_level, 4);
      EXPECT_EQ(caption(), "") << "no caption beyond the controller's five";
    }
  }
}

TEST_F(Carousel, StaysStillWhileThePopupIsParked) {
  build();
  // Puts the pop-up back at the height where build() parks it. The swipe below is the one that
  // moves an open carousel on by a slot, so an unchanged level and bar show that parking blocks
  // both it and pos_set().
  host.node("Game_Popup").local_position.y = 800;
  const float before = bar().value;
  sw->pos_set();
  host.drag(Vec2{100, 0}, Vec2{60, 0}, 4);
  host.step_seconds(2);
  EXPECT_EQ(Global::popup_current_level, 2);
  EXPECT_FLOAT_EQ(bar().value, before);
}

}  // namespace
}  // namespace lk::test
