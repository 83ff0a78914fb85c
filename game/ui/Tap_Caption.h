// Tap_Caption: answers a tap on something that cannot be used yet (a locked door, a target that
// wants an item) with a short caption and a shake, through Feedback. Put it on the node whose
// collider takes the tap, beside the behaviour that does the real work.
//
//   "Tap_Caption": {"text": "Locked. The handle is missing.", "until_hit": 1}
#pragma once

#include <string>

#include "host/scene/behaviour.h"
#include "host/scene/registry.h"

namespace lk {

class Tap_Caption : public Behaviour {
 public:
  std::string text;   // the caption ("" = shake only)
  int until_hit = 0;  // answers only while hit_arr[until_hit] is unset; 0 = always
  bool shake = true;  // shake the node as well

  static void bind(Binder<Tap_Caption>& b);

  void on_press(const PointerEvent&) override;
};

}  // namespace lk
