// swipe: the pop-up's carousel. It sits on "Game_Popup/Scroll View/Viewport/Content" (whose
// children are the slots) and steers the ScrollBar on `scrollbar`, whose value 0 … 1 is the
// scroll position. While the pop-up is on screen (local y ≤ 100) it, every frame:
//   - runs a started move towards stop `btnNumber` for 1 s (pos_set, an indicator tap, a swipe);
//   - while the pointer is held, follows the bar; when released, eases the bar 10 % a frame
//     towards the stop nearest the scroll position;
//   - makes that stop the centred slot (`popup_current_level`), shows its caption in
//     "Game_Popup/Game_Type", grows its slot and indicator and recolours the indicators;
//   - fades and shrinks slots 1 … 5 with their distance from the centre of the canvas;
//   - after a short swipe that did not change the centred slot, moves one slot on.
// Stops are i / (n − 1) for n content children; with fewer than two children every slot sits
// at stop 0. Captions beyond the controller's list read as empty. The indicators (children of
// `imageContent`) are tapped through ButtonExtension listeners calling WhichBtnClicked.
#pragma once

#include <string>
#include <vector>

#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/registry.h"

namespace lk {

class ScrollBar;
class Global;

class swipe : public Behaviour {
 public:
  // ---- scene data
  std::vector<Color> colors{{1, 1, 1, 0.5f}, {1, 1, 1, 1}};  // ordinary, centred indicator
  NodeRef scrollbar;                                         // node with the ScrollBar
  NodeRef imageContent;                                      // one indicator per slot
  NodeRef starting_Button;
  float distance_unit = 100;  // canvas units per unit of a slot's distance from the centre

  static void bind(Binder<swipe>& b);

  void on_first_frame() override;
  void on_frame() override;

  void pos_set();
  void WhichBtnClicked(SceneNode* btn);

  // ---- for tests
  const std::vector<float>& stops() const { return pos; }
  bool running() const { return runIt; }
  int target() const { return btnNumber; }
  int level() const { return current_level; }

 private:
  ScrollBar* bar() const;
  SceneNode* popup() const;
  void compute_stops();
  void move_to(int k);
  void centre(int i, lk::Global* g);
  void fade_slots();

  float scroll_pos = 0;
  std::vector<float> pos;
  bool runIt = false;
  float time = 0;
  NodeRef takeTheBtn;
  std::string prev_text, current_text;
  float init_pos = 0;
  bool clicked = false;
  int current_level = 2;
  int btnNumber = 2;
  bool run_started_ = false;  // a run began since the last frame
};

}  // namespace lk
