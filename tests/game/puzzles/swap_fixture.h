// Boards of the swap and jump puzzles in views of the puzzles' fixture: pieces "b" + k laid out
// on a grid with sprites and "glow" children, the sounds the boards play, and readers of the
// pieces' places.
#pragma once

#include <string>

#include "game/core/AudioManager.h"
#include "game/rooms/Property.h"
#include "puzzles_fixture.h"

namespace lk::test {

class SwapFixture : public PuzzlesFixture {
 protected:
  // The sounds the boards play besides the core's.
  void board_sounds() {
    AudioManager* am = host.scene().find("Sound")->get<AudioManager>();
    for (const char* s : {"move_btn_snd", "wrong_clk_snd"}) {
      SynthRecipe r;
      r.length = 2;
      audio.load_clip(s, synth_render(r));
      am->sounds.push_back({s, s, 1, 1, false, false});
    }
  }
  // Piece "b" + k of view v at column/row (col, row) of a grid with 70 px steps.
  SceneNode& piece(SceneNode& v, int k, float col, float row) {
    SceneNode& p = v.add_child("b" + std::to_string(k));
    p.local_position = {(col - 3) * 70.f, (3 - row) * 70.f, 0};
    Sprite& s = p.add_sprite();
    s.size = {60, 60};
    s.sorting_order = 22;
    p.add_child("glow").set_active(false);
    return p;
  }
  // The test overlay's "view" button, inside the view so the ray test reaches it.
  void view_button(SceneNode& v) {
    SceneNode& b = v.add_child("view");
    b.local_position = {-300, -300, 0};
    b.add_collider().size = {60, 60};
  }
  std::string path(int view, int k) { return "zoom_container/zoom" + std::to_string(view) + "/b" + std::to_string(k); }
  void tap_piece(int view, int k) { host.tap(path(view, k)); }
  int val(int view, int k) { return n(path(view, k)).get<Property>()->val; }
  bool glowing(int view, int k) { return n(path(view, k) + "/glow").active_self(); }
  int wrong() { return audio.started_count("wrong_clk_snd"); }
  int moves() { return audio.started_count("move_btn_snd"); }
};

}  // namespace lk::test
