// The scene-text readers (clue and condition lists), Property captures and Container_Zoom lists.
#include "game/core/text_formats.h"
#include "game/rooms/particle_size_change.h"
#include "rooms_fixture.h"

namespace lk::test {
namespace {

class NodeDataTest : public RoomsFixture {};

TEST_F(NodeDataTest, ConditionListsReadEachTermOnItsOwn) {
  Global::obj_arr[5] = true;
  Global::code_arr[12] = true;
  Global::door_arr[3] = true;
  struct Case {
    const char* text;
    bool holds;
  };
  const Case cases[] = {
      {"obj5", true},           {"obj5,code12,door3", true},
      {" obj5 , code12", true}, {"obj5,seen7", false},  // clue 7 not seen
      {"obj5,", false},                                 // a trailing "," never holds
      {"obj5,,code12", false},                          // the empty term holds nothing and lends no number
      {"obj,code12", false},                            // a term without a number
      {"obj5,code999", false},                          // out of range: does not hold, never read
      {"door3,door4", false},   {"key5", false},        // no keyword
  };
  for (const Case& c : cases) EXPECT_EQ(text::condition_list_holds(c.text, "test"), c.holds) << c.text;
  clear_log();
  text::condition_list_holds("obj5,code999", "Bg1/spot6 Zoom_Touch.zoom_end_conditions");
  EXPECT_TRUE(log_contains("Bg1/spot6 Zoom_Touch.zoom_end_conditions", LogLevel::Error));
}

TEST_F(NodeDataTest, ClueListsSkipPiecesThatAreNotFlagNumbers) {
  clear_log();
  text::apply_clue_list("3,, x ,200, 5 ", nullptr, "Bg1 Bg_Enter.seen_true");
  for (int i = 0; i < kFlagCount; ++i) EXPECT_EQ(Global::seen_arr[size_t(i)], i == 3 || i == 5) << i;
  int errors = 0;
  for (const LogLine& l : log_lines())
    if (l.level == LogLevel::Error && l.text.find("Bg1 Bg_Enter.seen_true") != std::string::npos) ++errors;
  EXPECT_EQ(errors, 3) << "one line per bad piece";
}

// Reads a Property's captured position when its delayed call runs.
class PositionProbe : public Behaviour {
 public:
  Vec3 seen{-1, -1, -1};
  void read() { seen = node().get<Property>()->position; }
  static void bind(Binder<PositionProbe>& b) { b.op("read", &PositionProbe::read); }
};

TEST_F(NodeDataTest, PropertyCapturesThePlacementOnceAtItsFirstFrame) {
  register_class<PositionProbe>("PositionProbe");
  boot_rooms();
  SceneNode& root = host.scene().root();
  SceneNode& piece = root.add_child("piece");
  piece.local_position = {1, 2, 0};
  piece.local_scale = {3, 3, 1};
  piece.local_euler = {0, 0, 30};
  piece.add_sprite().sorting_order = 4;
  Property& p = piece.add<Property>();
  SceneNode& bare = root.add_child("bare");
  Property& q = bare.add<Property>();
  q.sort_order = 7;

  // Added at run time and moved in the same frame: the capture is of the moved node, and it is
  // in place before the delayed calls of the next frame.
  PositionProbe& probe = piece.add<PositionProbe>();
  invoke(&probe, &PositionProbe::read, 0.01f);
  piece.local_position = {5, 6, 0};
  host.step();
  EXPECT_EQ(p.position, (Vec3{5, 6, 0}));
  EXPECT_EQ(probe.seen, (Vec3{5, 6, 0}));
  EXPECT_EQ(p.scale, (Vec3{3, 3, 1}));
  EXPECT_FLOAT_EQ(p.rotation.z, 30);
  EXPECT_EQ(p.sort_order, 4);
  EXPECT_EQ(q.sort_order, 7) << "no sprite: the scene value stays";

  piece.local_position = {9, 9, 0};
  piece.set_active(false);
  piece.set_active(true);
  host.step(2);
  EXPECT_EQ(p.position, (Vec3{5, 6, 0})) << "captured once";
}

TEST_F(NodeDataTest, ContainerListsKeepTheTextsAndCompareAsNumbers) {
  extra = [this] {
    SceneNode& root = host.scene().root();
    Container_Zoom& a = root.add_child("containers").add<Container_Zoom>();
    a.inner1 = "011";
    a.inner3 = " 12, 5,7";
    Container_Zoom& b = root.add_child("more").add<Container_Zoom>();
    b.inner3 = "20,x";
  };
  boot_rooms();
  EXPECT_EQ(Global::inner_arr[3], (std::vector<std::string>{" 12", " 5", "7", "20", "x"}));
  EXPECT_EQ(Global::inner_arr[1], std::vector<std::string>{"011"});
  EXPECT_TRUE(Global::inner_arr[2].empty());
  EXPECT_EQ(Container_Zoom::container_of_item(12), 3);
  EXPECT_EQ(Container_Zoom::container_of_item(11), 1) << "\"011\" names item 11";
  EXPECT_EQ(Container_Zoom::container_of_item(20), 0) << "a second instance only appends clues";
  EXPECT_EQ(Container_Zoom::container_clues(3), (std::vector<int>{5, 7, 20}));
  EXPECT_TRUE(log_contains("more Container_Zoom.inner3", LogLevel::Error));
}

// The particle-size aid's slider: shown at the top left while testing is on, a drag along it
// sets the value (0 ... 10) that the emitter takes, and it goes when testing is switched off.
TEST_F(NodeDataTest, TheParticleSizeSliderShowsInTestModeAndSetsTheSize) {
  extra = [this] {
    SceneNode& fx = host.scene().root().add_child("fx");
    fx.add_particles().start_size = 3;
    fx.add<particle_size_change>();
  };
  boot_rooms();
  ASSERT_TRUE(global->testing);
  host.step();
  SceneNode& slider = n("particle_size_slider");
  ASSERT_TRUE(shown("particle_size_slider"));
  EXPECT_FLOAT_EQ(slider.local_position.x, -640 + 25 + 50);
  EXPECT_FLOAT_EQ(slider.local_position.y, 360 - 45 - 15);
  EXPECT_FLOAT_EQ(n("fx").particles()->start_size, 1) << "the default value";

  host.drag({-615, 300}, {-615 + 70, 300}, 6);  // from the left end to 70 % of the track
  host.step();
  const auto& aid = *n("fx").get<particle_size_change>();
  EXPECT_NEAR(aid.hSliderValue, 7, 0.01f);
  EXPECT_NEAR(n("fx").particles()->start_size, 7, 0.01f);
  EXPECT_NEAR(n("particle_size_slider/knob").local_position.x, 20, 0.1f);
  host.drag({-600, 300}, {-900, 300}, 6);  // past the end: clamped
  host.step();
  EXPECT_FLOAT_EQ(aid.hSliderValue, 0);

  global->testing_disable();
  host.step();
  EXPECT_FALSE(shown("particle_size_slider"));
}

}  // namespace
}  // namespace lk::test
