// A small complete game for the tool tests: every node the behaviours need, one room with a spot,
// a door, an object and the final target, a second room, and an empty view. It passes the scene
// check; tests write broken copies of it into a temporary folder.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "host/audio/synth.h"

namespace lk::test {

// The numbers in the names tie the nodes together. Collecting obj2 puts item 2 in the bar, drawn
// by the child "2" of templates/iBox, and board5 accepts it because its hit_arr lists 2. Entering
// Bg1 sets seen flag 3 through seen_true. Paths that start with "/" count from the root. Bg1 has
// scale 100, so obj2 at x 3 lies 300 units to the right. Tests edit this text by exact match, for
// example on {"name": "Resume"} or "seen_true": "3", so even a changed space there breaks them.
inline const char* const kMiniGame = R"json({
  "game": {"title": "mini", "settings": {"release": true}},
  "resources": {"pictures": {"skin": "skin.png"}, "sounds": {"s": "s.wav"}},
  "root": {
    "name": "Canvas",
    "behaviours": {"Global": {"testing": false, "zoom_container": "/zoom_container", "Zoom_Touch": "/Bg1/spot1",
      "iBox": "/templates/iBox", "Boxes": "/inventory/Boxes", "box_add": "/inventory/Boxes", "tween_mc": "/tween_mc",
      "Custom_Script": "/custom"}},
    "children": [
      {"name": "blur_mc", "active": false},
      {"name": "black", "active": false},
      {"name": "custom", "behaviours": {"Custom_Script": {"box_sprite1": "skin", "box_sprite2": "skin", "box_sprite3": "skin",
        "box_sprite4": "skin", "box_sprite5": "skin", "box_sprite6": "skin"}}},
      {"name": "sound", "behaviours": {"AudioManager": {"sounds": [
        {"name": "Bg_snd", "clip": "s"}, {"name": "Bgmove_snd", "clip": "s"}, {"name": "Clk_snd", "clip": "s"},
        {"name": "clk_snd", "clip": "s"}, {"name": "Dooropen_snd", "clip": "s"}, {"name": "Gameover_snd", "clip": "s"},
        {"name": "Objhit_snd", "clip": "s"}, {"name": "iobj_remove_snd", "clip": "s"}, {"name": "move_btn_snd", "clip": "s"},
        {"name": "wrong_clk_snd", "clip": "s"},
        {"name": "objtake_snd", "clip": "s"}]}}},
      {"name": "Title", "active": false, "behaviours": {"Title": {}}, "children": [
        {"name": "Play_Page", "children": [
          {"name": "Play", "collider": {"size": [100, 50]},
           "behaviours": {"UI_Button": {"on_click": {"node": "/Title", "behaviour": "Title", "operation": "play_fun"}}}},
          {"name": "Resume"}, {"name": "Alert", "active": false}]},
        {"name": "inst", "active": false}, {"name": "ProgressBar"}]},
      {"name": "Game_Popup", "active": false, "children": [{"name": "Scroll View", "children": [{"name": "Viewport", "children": [{"name": "Content"}]}]}]},
      {"name": "Menu", "active": false, "children": [
        {"name": "setting_btn", "children": [{"name": "on"}, {"name": "close", "active": false}]},
        {"name": "Walkthrough", "active": false},
        {"name": "sfx_sound", "active": false, "children": [{"name": "on"}, {"name": "off", "active": false}]},
        {"name": "bg_sound", "active": false, "children": [{"name": "on"}, {"name": "off", "active": false}]}]},
      {"name": "Bg1", "active": false, "scale": 100, "behaviours": {"Bg_Enter": {"right_bg_num": 2, "seen_true": "3"}}, "children": [
        {"name": "spot1", "position": [-3, 0], "collider": {"size": [1, 1]}, "behaviours": {"Zoom_Touch": {"zoom_end_conditions": "obj2"}},
         "children": [{"name": "panel"}]},
        {"name": "door3", "position": [0, 2], "collider": {"size": [1, 1]}, "behaviours": {"Door_script": {}}},
        {"name": "obj2", "position": [3, 0], "collider": {"size": [1, 1]}, "sprite": {"size": [0.5, 0.5], "shape": {"kind": "rect"}},
         "behaviours": {"Object_Collect": {}}},
        {"name": "board5", "position": [0, -2], "collider": {"size": [1, 1]},
         "behaviours": {"HitScript": {"hit_arr": [2], "char_scale": 1}}, "children": [{"name": "panel"}, {"name": "object"}, {"name": "char"}]}]},
      {"name": "Bg2", "active": false, "behaviours": {"Bg_Enter": {"left_bg_num": 1}}},
      {"name": "inventory", "scale": 100, "children": [
        {"name": "Boxes", "position": [-5.75, 2.5], "behaviours": {"box_add": {}}},
        {"name": "left_arw", "position": [-4.5, -2.9], "collider": {"size": [0.8, 0.8]}, "behaviours": {"Bgmove": {}}},
        {"name": "right_arw", "position": [5.9, -2.9], "collider": {"size": [0.8, 0.8]}, "behaviours": {"Bgmove": {}}},
        {"name": "i_btn", "children": [{"name": "ipanel_down", "position": [-5.75, -3.3]}, {"name": "ipanel_up", "position": [-5.75, 3.3]}]}]},
      {"name": "Box", "position": [-575, 250], "sprite": {"size": [1.1, 1.1]}},
      {"name": "tween_mc", "scale": 100, "children": [
        {"name": "0", "active": false},
        {"name": "1", "active": false, "sprite": {"size": [0.5, 0.5], "shape": {"kind": "ellipse"}}},
        {"name": "2", "active": false, "sprite": {"size": [0.5, 0.5], "shape": {"kind": "rect"}}},
        {"name": "effect", "active": false}]},
      {"name": "templates", "active": false, "children": [
        {"name": "iBox", "sprite": {"size": [1.1, 1.1]}, "children": [
          {"name": "0", "active": false},
          {"name": "1", "active": false, "sprite": {"size": [0.5, 0.5], "shape": {"kind": "ellipse"}}, "behaviours": {"Inventory_Script": {}}},
          {"name": "2", "active": false, "sprite": {"size": [0.5, 0.5], "shape": {"kind": "rect"}}, "behaviours": {"Inventory_Script": {}}}]}]},
      {"name": "zoom_container", "children": [
        {"name": "bg", "active": false}, {"name": "ibg", "active": false},
        {"name": "zoom_close", "active": false, "position": [575, 300], "collider": {"size": [0.8, 0.8]}, "behaviours": {"Click_fun": {}}},
        {"name": "zoom1", "active": false}]},
      {"name": "complete", "active": false},
      {"name": "GameComplete", "active": false},
      {"name": "AndroidComplete", "active": false}
    ]
  }
})json";

// Writes the mini game with each (from, to) replacement applied once into a fresh folder; `ok`
// turns false when a replacement's text is not found (the test's own mistake).
inline std::string write_mini_game(const std::vector<std::pair<std::string, std::string>>& edits, bool& ok) {
  namespace fs = std::filesystem;
  // A static local of an inline function is one object for the whole program, so every test file
  // that includes this header shares the counter. With the process id it keeps folders apart both
  // within a run and between test programs running side by side: process 4711 gets
  // latchkey_mini_4711_0, then latchkey_mini_4711_1.
  static int serial = 0;
  const fs::path dir =
      fs::temp_directory_path() / ("latchkey_mini_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
  // Process ids are reused, so a folder of this name may remain from an earlier run, with files
  // that must not mix with the new ones.
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string scene = kMiniGame;
  ok = true;
  for (const auto& [from, to] : edits) {
    // The search starts at the beginning of the text as already edited, so a later edit can match
    // what an earlier one inserted. Only the first match changes: "name": "panel" occurs under
    // both spot1 and board5, and replacing it would touch spot1's alone. Give enough surrounding
    // text to pick the right place.
    const size_t at = scene.find(from);
    if (at == std::string::npos) {
      // Stays false even if later edits succeed. The remaining edits are still applied and the
      // folder is still written, so the caller has to check ok before relying on the game.
      ok = false;
      continue;
    }
    scene.replace(at, from.size(), to);
  }
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the caller opens the folder.
  std::ofstream(dir / "scene.json") << scene;
  // The scene's one picture resource, "skin", needs a real image file. It is borrowed from the
  // demo game's art, and copy_file throws if that picture is missing, which fails the calling
  // test.
  fs::copy_file(fs::path(LATCHKEY_TEST_DIR) / ".." / "games" / "demo" / "art" / "box1.png", dir / "skin.png");
  // A single default voice is enough: every entry in the scene's sound list uses the clip "s", so
  // this one file serves them all.
  SynthRecipe r;
  r.voices.push_back({});
  const std::vector<uint8_t> wav = synth_wav(r);
  std::ofstream(dir / "s.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
  // The folder stays on disk after the return; deleting it is up to the caller.
  return dir.string();
}

}  // namespace lk::test
