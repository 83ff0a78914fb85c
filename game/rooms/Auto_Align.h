// Auto_Align: a layout aid; logs the width and height (× 100) of the sprite of its child
// "b1". It changes nothing.
#pragma once

#include "host/scene/behaviour.h"
#include "host/scene/registry.h"

namespace lk {

class Auto_Align : public Behaviour {
 public:
  void on_first_frame() override;
};

}  // namespace lk
