// AndroidComplete: the Android completion screen (node "AndroidComplete", child text "Score").
// Its first frame shows the score, hides the menu and the inventory, saves the finished game as
// not resumable, and opens the promoted-games pop-up 2 s later (Global.popup_open, by name).
// RequestRating, bound to the screen's rating button, asks the ad service for the rating
// dialog (EMP_Script.Rating_Game, by name).
#pragma once

#include "host/scene/behaviour.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class AndroidComplete : public Behaviour {
 public:
  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<AndroidComplete>& b);

  void on_first_frame() override;

  void RequestRating();
};

}  // namespace lk
