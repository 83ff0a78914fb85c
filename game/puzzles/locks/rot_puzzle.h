// rot_puzzle: a combination dial. rot_fun (bound to the turn control) turns the dial `round_mc`
// by rot_angle degrees, swinging between 0 and 135 over the long arc (from 0 it goes -45, 270,
// 225, 180, 135, then back up to 315 and 0); the dial's Property.val is the shown value. ok_fun
// (bound to OK) enters it: the entries must spell `answer` ("135,270,"), and only once the view's
// clue has been seen; a wrong entry spins the dial back to 0 and starts over. Both controls are
// locked for 0.2 s after each turn or wrong entry, and for good after success; OK while locked
// does nothing. An entry longer than the answer is wrong.
//
// Leaving the view resets dial and entry when `mclip` is set (not under a container view); the
// turning direction is reset on every deactivation.
#pragma once

#include <string>

#include "game/puzzles/frame/PuzzleFrame.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class rot_puzzle : public Behaviour {
 public:
  // ---- scene data
  std::string answer;
  NodeRef round_mc;
  NodeRef mclip;

  // ---- fixed and run time
  float rot_angle = 45;
  bool clock_rot = false;
  bool rot_clk = true;
  std::string clk_str;
  int seen_val = 0;
  int saw_another_hint = 0;
  std::string iobj_remove;
  std::string iobj_conditions;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<rot_puzzle>& b);

  void on_first_frame() override;
  void on_activate() override;
  void on_deactivate() override;

  void rot_fun();
  void ok_fun();
  void move_enab_fun();
  void open_fun(puzzles::Ticket t);

  // The value the dial shows (its Property.val; 0 without one).
  int dial_value() const;

 private:
  void set_dial_value(int v);

  puzzles::PuzzleFrame frame_{{.cls = "rot_puzzle", .has_skip = false}};
};

}  // namespace lk
