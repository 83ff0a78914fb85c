// Press_Feel: the game's press feel for a hotspot whose own behaviour acts only on release (a
// spot that opens a close-up view): while held the node shrinks to `scale` and shows its
// "glow" child; on release or cancel both return over 0.1 s.
#pragma once

#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/registry.h"
#include "host/time/tween.h"

namespace lk {

class Press_Feel : public Behaviour {
 public:
  float scale = 0.95f;

  static void bind(Binder<Press_Feel>& b);

  void on_press(const PointerEvent&) override;
  void on_release(const PointerEvent&) override;
  void on_cancel() override;

 private:
  void restore();
  Vec3 rest_{1, 1, 1};
  bool held_ = false;
  TweenRef press_;
};

}  // namespace lk
