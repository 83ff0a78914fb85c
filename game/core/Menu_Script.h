// Menu_Script: the in-game settings menu. The behaviour sits on four sibling buttons:
// "setting_btn" slides the "Menu" panel in (x 256) and out (x 639); "Walkthrough" opens the
// walkthrough; "sfx_sound" and "bg_sound" switch sound effects and music (their "on"/"off"
// children show the state). While the panel is open (and during its closing slide) `menu_open`
// blocks the scene.
//
// The press guard `clk_enab` is shared by the four buttons: a press is accepted only while it
// is 0 and the input gate is open, and it returns to 0 0.3 s after the release. A release that
// finds the gate closed, or a press cancelled by the host, ends the press without an action
// but still returns the guard to 0 0.3 s later, so the menu can never stay dead.
#pragma once

#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class Menu_Script : public Behaviour {
 public:
  static inline BehaviourRef<lk::Global> Global;
  static inline Vec3 temp_scale{0, 0, 0};
  static inline int clk_enab = 0;  // 0 idle, 1 a press is under way

  static void bind(Binder<Menu_Script>& b);

  void on_press(const PointerEvent& e) override;
  void on_release(const PointerEvent& e) override;
  void on_cancel() override;

  void clk_enab_fun();
  void menu_closed();

 private:
  lk::Global* global();
  void find_nodes();
  void end_press_without_action();
  bool is(const char* name) const;

  bool holding_ = false;  // this button got the accepted press now under way
  bool nodes_found_ = false;
  NodeRef menu_, on_, off_, close_, walkthrough_, sfx_, bg_;
};

}  // namespace lk
