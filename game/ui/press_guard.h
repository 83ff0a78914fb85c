// The press protocol of the game's room buttons (Bgmove, Click_fun): a class-wide guard shared by
// every button of the class (0 idle, 1 a press is under way, other values are the class's own
// busy states) that one press takes, and that a delayed `clk_enab_fun` of the button reopens
// 0.2 s after the press ended. A button destroyed while it holds the guard reopens it at once,
// so the class's buttons never stay dead.
#pragma once

#include "host/math.h"
#include "host/time/delayed.h"

namespace lk {

// The press feel of the game's buttons: 90 % of x and y, z unchanged.
inline Vec3 pressed_scale(Vec3 s) { return {s.x * 0.9f, s.y * 0.9f, s.z}; }

class PressGuard {
 public:
  explicit PressGuard(int& shared) : shared_(&shared) {}

  // Takes the guard for this button's press; false when another press holds it.
  bool take() {
    if (*shared_ != 0) return false;
    *shared_ = 1;
    pressed_ = true;
    return true;
  }
  // Ends this button's press: true when this button took the guard and the press is still under
  // way (the release or cancel then counts).
  bool end() {
    if (*shared_ != 1 || !pressed_) return false;
    pressed_ = false;
    return true;
  }
  // Schedules `button`'s clk_enab_fun, which calls reopen(), 0.2 s from now.
  template <class B>
  void reopen_later(B* button) {
    reopening_ = true;
    invoke(button, &B::clk_enab_fun, 0.2f);
  }
  void reopen() {
    reopening_ = false;
    *shared_ = 0;
  }
  // From the button's on_destroy: its pending reopen dies with it, so reopen now.
  void on_destroy() {
    if (reopening_ || (pressed_ && *shared_ == 1)) *shared_ = 0;
  }

 private:
  int* shared_;
  bool pressed_ = false;    // this button's press took the guard
  bool reopening_ = false;  // this button's clk_enab_fun is pending
};

}  // namespace lk
