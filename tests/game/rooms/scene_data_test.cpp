// The rooms' behaviours as scene data writes them: every field by its registered name, node
// lists as paths; a door loaded this way opens with a tap.
#include "host/scene/loader.h"
#include "rooms_fixture.h"

namespace lk::test {
namespace {

// One scene that uses the three ways a node path can be written. "../shelf" on door3 climbs to the
// parent and names a sibling, "/Bg1/shelf" starts below the root, whose own name "Canvas" is left
// out, and "./raw" names a child of the node that holds the behaviour.
constexpr const char* kScene = R"({
  "root": {"name": "Canvas", "children": [
    {"name": "Bg1", "behaviours": {"Bg_Enter": {"left_bg_num": 2, "right_bg_num": 3, "left_bg_rot": 90,
                                                "right_bg_rot": 10, "seen_true": "1,2"}},
     "children": [
       {"name": "shelf"},
       {"name": "door3", "position": [-300, 0], "collider": {"size": [80, 80]},
        "behaviours": {"Door_script": {"moveX": 2, "moveY": 1, "Animation_Time": 0, "skew_effect": false,
                                       "loop_skew_effect": false, "zooming": false, "saw_another_hint": 6,
                                       "iobj_remove": 0, "door_val": 0, "open_eff": false,
                                       "hide_arr": ["../shelf"], "show_arr": [], "move_clip": null}},
        "children": [{"name": "panel"}, {"name": "object"}]},
       {"name": "spot5", "position": [300, 0],
        "behaviours": {"Zoom_Touch": {"seen_true": "4", "zoom_end_conditions": "obj4", "char_scale": 0,
                                      "hide_show_time": 1.5, "quick_object_show": true,
                                      "hide_arr": ["/Bg1/shelf"], "show_arr": []}}},
       {"name": "arw_l", "behaviours": {"Bgmove": {}, "Click_fun": {"portal_url": "https://portal.example/"}}}
     ]},
    {"name": "data", "behaviours": {
       "Container_Zoom": {"inner1": "", "inner2": "", "inner3": "12,5", "inner4": "", "inner5": "",
                          "inner6": "", "inner7": "", "inner8": "", "inner9": "", "inner10": ""},
       "Property": {"val": 3, "pro": 4, "pos": 5, "row": 1, "col": 2, "have_box": 1, "sort_order": 7,
                    "id": "a", "clip_mc": "/Bg1", "rot_val": 0.5},
       "particle_size_change": {"hSliderValue": 2},
       "Auto_Align": {}}},
    {"name": "snap", "children": [{"name": "raw"}, {"name": "frame"}],
     "behaviours": {"MyScreenShot": {"m_Texture": "./raw", "m_ImageContainer": "./frame"},
                    "SimpleRectangle": {"m_Texture": "./raw"}}}
  ]}
})";

TEST(RoomsSceneData, EveryFieldLoadsByNameAndALoadedDoorOpens) {
  register_game_classes();
  // Global's arrays are static, so flags left by another test in the same process would otherwise
  // count as this door's result.
  Registry::instance().reset_class_state();
  const ScopedLogEcho quiet(false);
  HeadlessHost host;
  const LoadResult r = load_scene_from_string(host.scene(), kScene, "rooms_test.json");
  ASSERT_TRUE(r.ok) << r.error_text();
  // These fields are read straight after the load, before any behaviour has run, so they show what
  // the loader wrote.
  const Zoom_Touch& spot = *host.node("Bg1/spot5").get<Zoom_Touch>();
  EXPECT_FLOAT_EQ(spot.hide_show_time, 1.5f);
  ASSERT_EQ(spot.hide_arr.size(), 1u);
  EXPECT_EQ(spot.hide_arr[0].get(), &host.node("Bg1/shelf"));
  EXPECT_EQ(host.node("data").get<Property>()->clip_mc.get(), &host.node("Bg1"));
  EXPECT_EQ(host.node("snap").get<MyScreenShot>()->m_ImageContainer.get(), &host.node("snap/frame"));

  host.start();
  host.step();
  // inner3 lists "12,5", so item 12 belongs to container 3.
  EXPECT_EQ(Container_Zoom::container_of_item(12), 3);
  host.tap("Bg1/door3");
  host.step_seconds(0.5f);
  // None of the door's fields holds a 3; the index matches the number in the node's name, door3.
  // The 6 below is its saw_another_hint.
  EXPECT_TRUE(Global::door_arr[3]);
  EXPECT_TRUE(Global::seen_arr[6]);
  // moveX and moveY are a target and not an offset: the door goes from (-300, 0) to (2, 1), not to
  // (-298, 1).
  EXPECT_EQ(host.node("Bg1/door3").local_position, (Vec3{2, 1, 0}));
  // The shelf is hidden through "../shelf", so this also proves that the relative path was
  // resolved.
  EXPECT_FALSE(host.node("Bg1/shelf").active_self());
}

}  // namespace
}  // namespace lk::test
