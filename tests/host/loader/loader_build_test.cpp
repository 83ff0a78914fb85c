// Good scene files: the tree, components, behaviours and references they build.
#include "host/log.h"
#include "loader_support.h"

namespace lk::test {
namespace {

const std::string kGameDir = std::string(LATCHKEY_TEST_DIR) + "/host/loader/fixtures/game";

SceneNode& at(Scene& scene, std::string_view path) {
  SceneNode* n = scene.find(path);
  if (!n) ADD_FAILURE() << "no node " << path;
  static SceneNode dummy("missing");
  return n ? *n : dummy;
}

TEST(LoaderBuild, GameOnDiskWithIncludesTemplatesAndPictures) {
  register_loader_classes();
  Scene scene;
  const LoadResult r = load_scene(scene, kGameDir + "/scene.json");
  ASSERT_TRUE(r.ok) << r.error_text();
  EXPECT_EQ(r.game.title, "Fixture");
  EXPECT_EQ(r.game.application_id, "com.latchkey.fixture");
  EXPECT_EQ(r.game.settings.value("start_room", 0), 1);
  EXPECT_EQ(scene.resources().base_dir, kGameDir);
  const PictureInfo* item = scene.resources().picture("item");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->width, 40);
  EXPECT_EQ(item->height, 20);
  ASSERT_NE(scene.resources().sound("Clk_snd"), nullptr);
  EXPECT_EQ(scene.resources().sound("Clk_snd")->file, "sounds/click.ogg");

  EXPECT_EQ(scene.root().name(), "Canvas");
  // The template comes from the room file, which is included after its first use.
  SceneNode& lamp = at(scene, "lamp");
  EXPECT_EQ(lamp.sibling_index(), 0);
  EXPECT_EQ(lamp.local_position, (Vec3{1, 2, 0}));
  ASSERT_NE(lamp.sprite(), nullptr);
  EXPECT_EQ(lamp.sprite()->size, (Vec2{0.4f, 0.2f})) << "picture pixels / ppu";
  EXPECT_EQ(lamp.sprite()->pivot, (Vec2{0.5f, 0.f})) << "the picture's pivot";
  EXPECT_EQ(lamp.sprite()->sorting_order, 3);
  ASSERT_NE(lamp.audio(), nullptr);
  EXPECT_EQ(lamp.audio()->clip, "Clk_snd");

  EXPECT_EQ(at(scene, "rooms").local_scale, (Vec3{100, 100, 100}));
  SceneNode& bg1 = at(scene, "rooms/Bg1");
  SceneNode& bg2 = at(scene, "rooms/Bg2");
  EXPECT_TRUE(bg1.active_self());
  EXPECT_FALSE(bg2.active_self());
  EXPECT_EQ(bg2.local_position, (Vec3{12.8f, 0, 0}));
  EXPECT_EQ(at(scene, "rooms/Bg1/door").sprite()->size, (Vec2{2, 3})) << "a given size wins over the picture's";
  EXPECT_EQ(r.node_count, 9u);

  // Relative references resolve inside each copy of the room.
  auto* b1 = at(scene, "rooms/Bg1/button").get<LoaderButton>();
  auto* b2 = at(scene, "rooms/Bg2/button").get<LoaderButton>();
  auto* d1 = at(scene, "rooms/Bg1/door").get<LoaderDoor>();
  auto* d2 = at(scene, "rooms/Bg2/door").get<LoaderDoor>();
  ASSERT_TRUE(b1 && b2 && d1 && d2);
  EXPECT_EQ(b1->target.get(), &at(scene, "rooms/Bg1/door"));
  EXPECT_EQ(b2->target.get(), &at(scene, "rooms/Bg2/door"));
  EXPECT_TRUE(b2->on_click.call());
  EXPECT_EQ(d2->opened, 1);
  EXPECT_EQ(d1->opened, 0);

  EXPECT_FALSE(scene.started());
  EXPECT_FALSE(d1->created()) << "loading delivers no lifecycle calls";
  scene.start();
  EXPECT_TRUE(d1->created());
  EXPECT_FALSE(d2->created()) << "Bg2 is inactive";
}

TEST(LoaderBuild, GameFolderGivenOrTakenFromTheRootFile) {
  register_loader_classes();
  struct Way {
    std::string game_dir, root_file;
  };
  const std::vector<Way> ways = {{"", kGameDir + "/scene.json"},
                                 {kGameDir, kGameDir + "/scene.json"},
                                 {kGameDir + "/", kGameDir + "/scene.json"},
                                 {kGameDir, "scene.json"}};
  for (const Way& w : ways) {
    SCOPED_TRACE(w.game_dir + " | " + w.root_file);
    Scene scene;
    LoadOptions opt;
    opt.game_dir = w.game_dir;
    const LoadResult r = load_scene(scene, w.root_file, opt);
    EXPECT_TRUE(r.ok) << r.error_text();
    EXPECT_EQ(scene.resources().base_dir, kGameDir);
    EXPECT_NE(scene.find("rooms/Bg2/door"), nullptr);
  }
}

TEST(LoaderBuild, StartedSceneIsRefused) {
  Scene scene;
  scene.start();
  const LoadResult r = load_files(scene, {{"scene.json", scene_with(R"({"name": "a"})")}});
  EXPECT_TRUE(has_error(r, {"scene.json", "", "", "loaded before they start"}));
  EXPECT_EQ(scene.root().child_count(), 0u);
}

TEST(LoaderBuild, TemplatesWithOverrides) {
  const Files files = {{"scene.json", scene_with(R"(
      {"use": "box"},
      {"use": "box", "name": "b2", "sprite": {"sorting_order": 5},
       "behaviours": {"LoaderDoor": {"label": "special"}}},
      {"use": "fancy", "name": "b3"})",
                                                 R"("templates": {
        "box": {"sprite": {"color": "#ff0000", "sorting_order": 2},
                "behaviours": {"LoaderDoor": {"label": "plain", "speed": 2}},
                "children": [{"name": "inner"}]},
        "fancy": {"use": "box", "tag": "fancy", "behaviours": {"LoaderDoor": {"speed": 3}}}})")}};
  Scene scene;
  const LoadResult r = load_files(scene, files);
  ASSERT_TRUE(r.ok) << r.error_text();
  SceneNode& box = at(scene, "box");
  SceneNode& b2 = at(scene, "b2");
  SceneNode& b3 = at(scene, "b3");
  EXPECT_EQ(box.sprite()->sorting_order, 2);
  EXPECT_EQ(b2.sprite()->sorting_order, 5);
  EXPECT_EQ(b2.sprite()->color, (Color{1, 0, 0, 1})) << "keys the override leaves out stay";
  ASSERT_TRUE(box.get<LoaderDoor>() && b2.get<LoaderDoor>() && b3.get<LoaderDoor>());
  EXPECT_EQ(box.get<LoaderDoor>()->label, "plain");
  EXPECT_EQ(b2.get<LoaderDoor>()->label, "special");
  EXPECT_EQ(b2.get<LoaderDoor>()->speed, 2);
  EXPECT_EQ(b2.behaviours().size(), 1u);
  EXPECT_EQ(b3.tag, "fancy");
  EXPECT_EQ(b3.get<LoaderDoor>()->label, "plain");
  EXPECT_EQ(b3.get<LoaderDoor>()->speed, 3);
  EXPECT_NE(b2.find_child("inner"), nullptr);
  EXPECT_NE(box.get<LoaderDoor>(), b2.get<LoaderDoor>()) << "each use makes its own behaviour";
}

TEST(LoaderBuild, BoardOf49CellsAndInventoryBoxFromRepeats) {
  const Files files = {{"scene.json", scene_with(R"(
      {"name": "board", "children": [
        {"repeat": {"count": 7, "as": "r"}, "node": {"repeat": {"count": 7, "as": "c"}, "node": {
          "name": "b{r*7+c+1}", "position": ["={c*1.21-3.63}", "={3.63-r*1.21}"],
          "behaviours": {"LoaderDoor": {"val": "={r*7+c+1}", "label": "row {r} col {c}"}}}}}]},
      {"name": "puzzle", "behaviours": {"LoaderDoor": {
        "cells": [{"repeat": {"count": 49, "from": 1}, "value": "../board/b{i}"}]}}},
      {"name": "inventory", "children": [{"use": "iBox", "name": "box_a"}]})",
                                                 R"("resources": {"pictures": {
        "item_empty": "art/empty.png", "item_key": "art/key.png", "item_coin": "art/coin.png"}},
      "templates": {"iBox": {"children": [
        {"repeat": {"values": ["empty", "key", "coin"]},
         "node": {"name": "{i}", "active": false, "sprite": {"picture": "item_{v}"}}}]}})")}};
  Scene scene;
  const LoadResult r = load_files(scene, files);
  ASSERT_TRUE(r.ok) << r.error_text();
  SceneNode& board = at(scene, "board");
  ASSERT_EQ(board.child_count(), 49u);
  for (size_t k = 0; k < 49; ++k) EXPECT_EQ(board.child(k)->name(), "b" + std::to_string(k + 1));
  SceneNode& b9 = at(scene, "board/b9");
  EXPECT_NEAR(b9.local_position.x, -2.42f, 1e-5f);
  EXPECT_NEAR(b9.local_position.y, 2.42f, 1e-5f);
  ASSERT_NE(b9.get<LoaderDoor>(), nullptr);
  EXPECT_EQ(b9.get<LoaderDoor>()->val, 9) << "a whole-number formula reads as an int";
  EXPECT_EQ(b9.get<LoaderDoor>()->label, "row 1 col 1");

  auto* puzzle = at(scene, "puzzle").get<LoaderDoor>();
  ASSERT_NE(puzzle, nullptr);
  ASSERT_EQ(puzzle->cells.size(), 49u);
  for (size_t k = 0; k < 49; ++k) EXPECT_EQ(puzzle->cells[k].get(), board.child(k)) << k;

  SceneNode& box = at(scene, "inventory/box_a");
  ASSERT_EQ(box.child_count(), 3u);
  EXPECT_EQ(box.child(1)->name(), "1");
  EXPECT_FALSE(box.child(1)->active_self());
  EXPECT_EQ(box.child(1)->sprite()->picture, "item_key");
  EXPECT_EQ(box.child(2)->sprite()->picture, "item_coin");
}

TEST(LoaderBuild, ReferencesRelativeAndAbsolute) {
  const Files files = {{"scene.json", scene_with(R"(
      {"name": "a", "children": [
        {"name": "kid", "children": [{"name": "deep"}]},
        {"name": "holder", "children": [{"name": "x"}], "behaviours": {"LoaderDoor": {
          "cells": [".", "./", "..", "../kid", "../kid/deep", "/a/kid", "a/kid/deep", "/", "./x/..", "./x"],
          "button": "/btn"}}}]},
      {"name": "btn", "behaviours": {"LoaderButton": {"target": null}}})",
                                                 R"("game": {"title": "refs"})")}};
  Scene scene;
  const LoadResult r = load_files(scene, files);
  ASSERT_TRUE(r.ok) << r.error_text();
  SceneNode& holder = at(scene, "a/holder");
  auto* door = holder.get<LoaderDoor>();
  ASSERT_NE(door, nullptr);
  const std::vector<SceneNode*> expected = {&holder,
                                            &holder,
                                            &at(scene, "a"),
                                            &at(scene, "a/kid"),
                                            &at(scene, "a/kid/deep"),
                                            &at(scene, "a/kid"),
                                            &at(scene, "a/kid/deep"),
                                            &scene.root(),
                                            &holder,
                                            &at(scene, "a/holder/x")};
  ASSERT_EQ(door->cells.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(door->cells[k].get(), expected[k]) << "cell " << k;
  EXPECT_EQ(door->button.get(), at(scene, "btn").get<LoaderButton>());
  EXPECT_FALSE(at(scene, "btn").get<LoaderButton>()->target) << "null is no node";
}

TEST(LoaderBuild, BindingCallsItsOperationUntilTheNodeIsGone) {
  const Files files = {{"scene.json", scene_with(R"(
      {"name": "door", "behaviours": {"LoaderDoor": {}}},
      {"name": "btn", "behaviours": {"LoaderButton": {
        "on_click": {"node": "door", "behaviour": "LoaderDoor", "operation": "open_fun"}}}})")}};
  Scene scene;
  const LoadResult r = load_files(scene, files);
  ASSERT_TRUE(r.ok) << r.error_text();
  const OpBinding& b = at(scene, "btn").get<LoaderButton>()->on_click;
  EXPECT_EQ(FieldCodec<OpBinding>::write(b),
            (nlohmann::json{{"node", "/door"}, {"behaviour", "LoaderDoor"}, {"operation", "open_fun"}}));
  scene.start();
  EXPECT_TRUE(b.call());
  EXPECT_TRUE(b.call());
  EXPECT_EQ(at(scene, "door").get<LoaderDoor>()->opened, 2);

  scene.destroy(at(scene, "door"));
  scene.frame(1 / 60.f);
  clear_log();
  EXPECT_FALSE(b.call());
  EXPECT_TRUE(log_contains("the node is gone"));
}

TEST(LoaderBuild, RootNodeBecomesTheSceneRoot) {
  const Files files = {{"scene.json", R"({
    "root": {"name": "Canvas", "tag": "canvas", "position": [1, 2, 3], "rotation": 30, "scale": [2, 3],
             "behaviours": [{"type": "LoaderDoor", "label": "global", "open": true}],
             "children": [{"name": "a"}]}})"}};
  Scene scene;
  const LoadResult r = load_files(scene, files);
  ASSERT_TRUE(r.ok) << r.error_text();
  SceneNode& root = scene.root();
  EXPECT_EQ(root.name(), "Canvas");
  EXPECT_EQ(root.tag, "canvas");
  EXPECT_EQ(root.local_position, (Vec3{1, 2, 3}));
  EXPECT_EQ(root.local_euler.z, 30);
  EXPECT_EQ(root.local_scale, (Vec3{2, 3, 1})) << "a two-number scale keeps z at 1";
  ASSERT_NE(root.get<LoaderDoor>(), nullptr);
  EXPECT_EQ(root.get<LoaderDoor>()->label, "global");
  EXPECT_TRUE(root.get<LoaderDoor>()->open);
  EXPECT_EQ(root.child_count(), 1u);
  EXPECT_EQ(r.node_count, 2u);
}

TEST(LoaderBuild, IncludesWithVariablePathsAndOverrides) {
  const Files files = {{"scene.json", scene_with(R"({"name": "rooms", "children": [
          {"repeat": {"count": 2, "from": 1}, "node": {"include": "rooms/bg{i}.json", "tag": "room {i}"}}]})")},
                       {"rooms/bg1.json", R"({"children": [{"name": "pic", "sprite": {"picture": "wall"}}]})"},
                       {"rooms/bg2.json", R"({"resources": {"pictures": {"wall": "art/wall.png"}},
                             "root": {"tag": "second", "children": [{"include": "../parts/lamp.json"}]}})"},
                       {"parts/lamp.json", R"({"name": "lamp", "collider": {"size": [1, 2], "trigger": true}})"}};
  Scene scene;
  const LoadResult r = load_files(scene, files);
  ASSERT_TRUE(r.ok) << r.error_text();
  EXPECT_EQ(at(scene, "rooms/bg1").tag, "room 1") << "the file's stem names the node";
  EXPECT_EQ(at(scene, "rooms/bg2").tag, "room 2") << "the include's keys win over the file's";
  ASSERT_NE(at(scene, "rooms/bg2/lamp").collider(), nullptr);
  EXPECT_TRUE(at(scene, "rooms/bg2/lamp").collider()->trigger);
  EXPECT_EQ(at(scene, "rooms/bg1/pic").sprite()->picture, "wall") << "resources of later files are known everywhere";
}

TEST(LoaderBuild, TemplatesOfAFixedIncludeAreKnownBeforeTheInclude) {
  // The include as a plain child, and in the body of one and of two nested repeats.
  const std::string include = R"({"include": "cells.json", "name": "x"})";
  const std::string repeat1 = R"({"repeat": {"count": 1, "as": "c"}, "node": )" + include + "}";
  const std::string repeat2 = R"({"repeat": {"count": 1, "as": "r"}, "node": )" + repeat1 + "}";
  for (const std::string& entry : {include, repeat1, repeat2}) {
    SCOPED_TRACE(entry);
    Scene scene;
    const LoadResult r = load_files(
        scene, {{"scene.json", scene_with(R"({"use": "cell"}, {"name": "grid", "children": [)" + entry + "]}")},
                {"cells.json", R"({"templates": {"cell": {"tag": "from cells"}}, "root": {"name": "c"}})"}});
    ASSERT_TRUE(r.ok) << r.error_text();
    EXPECT_EQ(at(scene, "cell").tag, "from cells");
  }
}

TEST(LoaderBuild, IncludesInOverridesAreRelativeToTheFileTheyAreWrittenIn) {
  const Files files = {
      {"scene.json", scene_with(R"({"include": "lib/lib.json"},
          {"use": "frame", "name": "f1", "children": [{"include": "rooms/inner.json"}]},
          {"use": "frame", "name": "f2"})")},
      {"lib/lib.json",
       R"({"templates": {"frame": {"children": [{"include": "part.json"}]}}, "root": {"name": "lib"}})"},
      {"lib/part.json", R"({"name": "part"})"},
      {"rooms/inner.json", R"({"name": "inner"})"}};
  Scene scene;
  const LoadResult r = load_files(scene, files);
  ASSERT_TRUE(r.ok) << r.error_text();
  EXPECT_NE(scene.find("f1/inner"), nullptr) << "the override's children come from scene.json";
  EXPECT_EQ(scene.find("f1/part"), nullptr) << "children lists replace, not merge";
  EXPECT_NE(scene.find("f2/part"), nullptr) << "the template's include is relative to lib/";
}

TEST(LoaderBuild, ComponentsReadEveryKindOfField) {
  const Files files = {{"scene.json", scene_with(R"({"name": "n",
      "mask": {"front_order": 5, "back_order": 2, "size": [3, 4], "enabled": false},
      "collider": {"size": [2, 1], "offset": [0.5, 0], "trigger": true},
      "text": {"text": "Hi", "font_size": 20, "align": "left", "box": [100, 0], "color": "#00ff00", "sorting_order": 7},
      "fill": {"fill_amount": 0.25, "method": "vertical", "clockwise": false, "origin": 1},
      "particles": {"burst_count": 12, "gravity": [0, -10], "start_color": [1, 0, 0, 1], "loop": true},
      "audio": {"clip": "snd", "volume": 0.5, "loop": true},
      "animation": {"default_clip": "wave", "clips": [{"name": "wave", "length": 2, "loop": true,
        "tracks": [{"property": "alpha", "keys": [[0, 1], [2, 0]]}, {"target": "kid", "property": "position_x", "keys": [[0, 0]]}]}]},
      "sprite": {"shape": {"kind": "polygon", "points": [[0, 1], [1, 0], [0, 0]], "line_width": 2},
                 "alpha": 0.5, "flip_x": true},
      "children": [{"name": "kid"}]})",
                                                 R"("resources": {"sounds": {"snd": "s.ogg"}})")}};
  Scene scene;
  const LoadResult r = load_files(scene, files);
  ASSERT_TRUE(r.ok) << r.error_text();
  SceneNode& n = at(scene, "n");
  ASSERT_TRUE(n.mask() && n.collider() && n.text() && n.fill() && n.particles() && n.audio() && n.animation() &&
              n.sprite());
  EXPECT_EQ(n.mask()->front_order, 5);
  EXPECT_EQ(n.mask()->back_order, 2);
  EXPECT_EQ(n.mask()->size, (Vec2{3, 4}));
  EXPECT_FALSE(n.mask()->enabled);
  EXPECT_EQ(n.collider()->offset, (Vec2{0.5f, 0}));
  EXPECT_TRUE(n.collider()->trigger);
  EXPECT_TRUE(n.collider()->enabled);
  EXPECT_EQ(n.text()->align, TextAlign::Left);
  EXPECT_EQ(n.text()->color, (Color{0, 1, 0, 1}));
  EXPECT_EQ(n.text()->sorting_order, 7);
  EXPECT_EQ(n.fill()->method, FillMethod::Vertical);
  EXPECT_FALSE(n.fill()->clockwise);
  EXPECT_EQ(n.fill()->origin, 1);
  EXPECT_EQ(n.particles()->burst_count, 12);
  EXPECT_EQ(n.particles()->gravity, (Vec2{0, -10}));
  EXPECT_TRUE(n.particles()->loop);
  EXPECT_EQ(n.audio()->volume, 0.5f);
  ASSERT_EQ(n.animation()->clips.size(), 1u);
  const AnimClip& clip = n.animation()->clips[0];
  EXPECT_TRUE(clip.loop);
  ASSERT_EQ(clip.tracks.size(), 2u);
  EXPECT_EQ(clip.tracks[0].property, AnimProperty::Alpha);
  ASSERT_EQ(clip.tracks[0].keys.size(), 2u);
  EXPECT_EQ(clip.tracks[0].keys[1].time, 2);
  EXPECT_EQ(clip.tracks[0].keys[1].value, 0);
  EXPECT_EQ(n.sprite()->shape.kind, ShapeKind::Polygon);
  EXPECT_EQ(n.sprite()->shape.points.size(), 3u);
  EXPECT_EQ(n.sprite()->color.a, 0.5f);
  EXPECT_TRUE(n.sprite()->flip_x);

  Scene scene2;
  const LoadResult bad =
      load_files(scene2, {{"scene.json", scene_with(R"({"name": "n", "animation": {"clips": [{"name": "a",
                  "tracks": [{"target": "nokid", "property": "alpha", "keys": [[1, 0], [0, 1]]}]}]}})")}});
  EXPECT_TRUE(has_error(bad, {"scene.json", "n", "animation.clips[0].tracks[0].keys", "must not decrease"}));
  EXPECT_TRUE(has_error(bad, {"scene.json", "n", "animation.clips[0].tracks[0].target", "has no child \"nokid\""}));
}

}  // namespace
}  // namespace lk::test
