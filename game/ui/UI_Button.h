// UI_Button: a screen control that calls one bound operation when it is released (the title's
// play/resume/instructions buttons, dialog answers, link buttons). It gives the game's press
// feel (90 % of x and y over 0.1 s, back over 0.1 s) and shows an optional "glow" child while
// held. It can also switch pages: `hide` and then `show` are applied on release, before the
// call. The release counts wherever the pointer is, as with the game's other buttons; a press
// the host cancels calls nothing.
#pragma once

#include <string>
#include <vector>

#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/fields.h"
#include "host/scene/registry.h"

namespace lk {

class UI_Button : public Behaviour {
 public:
  OpBinding on_click;         // called on release; unset: the button only gives its press feel
  std::string sound;          // played through the controller on release ("" = none)
  std::vector<NodeRef> hide;  // hidden on release, before the call (pages of a screen)
  std::vector<NodeRef> show;  // shown on release, before the call

  static void bind(Binder<UI_Button>& b);

  void on_press(const PointerEvent&) override;
  void on_release(const PointerEvent&) override;
  void on_cancel() override;

 private:
  void restore();
  Vec3 rest_scale_{1, 1, 1};
  bool held_ = false;
};

}  // namespace lk
