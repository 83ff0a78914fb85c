// Bgmove: on the two bar arrows ("left_arw", "right_arw") and on passage buttons inside rooms
// (three characters and the target room number, e.g. "pas4"). A release after an accepted press
// hides the current room and shows the target room; the input gate and the shared guard
// `bgmove_enable` (0 idle, 1 pressed, 2 moving) reopen 0.2 s later.
//
// A press that ends without a move (the input gate closed meanwhile, the node went away, or the
// target room cannot be found) still restores the button and reopens the guard after 0.2 s, so
// the arrows never stay dead.
#pragma once

#include "game/ui/press_guard.h"
#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class Bgmove : public Behaviour {
 public:
  static inline BehaviourRef<lk::Global> Global;
  static inline Vec3 temp_bgscale{0, 0, 0};
  static inline int bgmove_enable = 0;

  static void bind(Binder<Bgmove>& b);

  void on_first_frame() override;
  void on_press(const PointerEvent&) override;
  void on_release(const PointerEvent&) override;
  void on_cancel() override;
  void on_destroy() override;

  // Reopens the shared guard (delayed call by name).
  void clk_enab_fun();

 private:
  // The room the release leads to, or 0 when the name or the room node is unusable.
  int target_room() const;
  bool parent_has_number_lock() const;
  void restore_scale();
  void end_press_without_move();

  PressGuard guard_{bgmove_enable};
};

}  // namespace lk
