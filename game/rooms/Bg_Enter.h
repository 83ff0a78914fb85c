// Bg_Enter: on every room node "Bg" + k. Each activation (play begins, a move, a view closes)
// points the two bar arrows where this room says, marks a game in progress and saves; the first
// frame of the room in a run sets its clue flags; every frame keeps the room snapshot current.
#pragma once

#include <string>

#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class Bg_Enter : public Behaviour {
 public:
  int left_bg_num = 0;    // room behind the left arrow; 0 hides it
  int right_bg_num = 0;   // room behind the right arrow; 0 hides it
  int left_bg_rot = 180;  // z angle of the left arrow in this room
  int right_bg_rot = 0;
  std::string seen_true;  // clue list set the first time the room starts in a run

  static inline BehaviourRef<lk::Global> Global;
  static inline NodeRef left_arw, right_arw;

  static void bind(Binder<Bg_Enter>& b);

  void on_activate() override;
  void on_first_frame() override;
  void on_frame() override;
};

}  // namespace lk
