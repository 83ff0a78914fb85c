// Title: the title screen ("Title" under the root). Prepares the screen on its first frame and
// offers the operations the title's controls are bound to: a new game, resuming, the
// instructions (after a notice when a game is in progress) and closing that notice.
// Starting or resuming hides the title for good and shows room 1 with the play layers.
#pragma once

#include "host/scene/behaviour.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class Title : public Behaviour {
 public:
  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<Title>& b);
  void on_first_frame() override;

  void play_fun();          // resets the progress, then starts play
  void resume_fun();        // starts play with the loaded progress
  void inst_fun();          // instructions, or first the new-game notice
  void alert_cancel_fun();  // hides the notice
  void MouseDown();         // screenshot into the data folder as "SomeLevel.png"

 private:
  static inline bool alert_display = false;
  lk::Global* global();
  void start_play();
};

}  // namespace lk
