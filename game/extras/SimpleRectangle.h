// SimpleRectangle: on activation its own sprite shows the whole picture of the raw-image node
// m_Texture (a MyScreenShot capture), centred, at 100 pixels per unit.
#pragma once

#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class SimpleRectangle : public Behaviour {
 public:
  NodeRef m_Texture;

  static void bind(Binder<SimpleRectangle>& b);

  void on_activate() override;
};

}  // namespace lk
