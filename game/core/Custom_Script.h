// Custom_Script: the per-game asset holder (box skins, cursors, particle emitters). Data only.
#pragma once

#include <string>
#include <vector>

#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Custom_Script : public Behaviour {
 public:
  // Picture resource names of the six inventory box skins.
  std::string box_sprite1, box_sprite2, box_sprite3, box_sprite4, box_sprite5, box_sprite6;
  std::vector<std::string> cursor_arr;  // cursor pictures: 0 normal, 1 over a view spot
  int cursorMode = 0;                   // 0 the platform's cursor, 1 drawn by the engine (software)
  Vec2 hotSpot{0, 0};
  NodeRef hit_eff;  // nodes carrying a particle emitter
  NodeRef open_eff;
  NodeRef obj_col_eff;

  static void bind(Binder<Custom_Script>& b);

  // The skin with index 0 ... 5 (box_sprite1 ... box_sprite6).
  const std::string& box_sprite(int i) const;
};

}  // namespace lk
