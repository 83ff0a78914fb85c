/*
 * Exposes a group of fields to scene data and gives indexed access to six separately named sprite
 * texts.
 */
#include "game/core/Custom_Script.h"

namespace lk {

void Custom_Script::bind(Binder<Custom_Script>& b) {
  b.field("box_sprite1", &Custom_Script::box_sprite1)
      .field("box_sprite2", &Custom_Script::box_sprite2)
      .field("box_sprite3", &Custom_Script::box_sprite3)
      .field("box_sprite4", &Custom_Script::box_sprite4)
      .field("box_sprite5", &Custom_Script::box_sprite5)
      .field("box_sprite6", &Custom_Script::box_sprite6)
      .field("cursor_arr", &Custom_Script::cursor_arr)
      .field("cursorMode", &Custom_Script::cursorMode)
      .field("hotSpot", &Custom_Script::hotSpot)
      .field("hit_eff", &Custom_Script::hit_eff)
      .field("open_eff", &Custom_Script::open_eff)
      .field("obj_col_eff", &Custom_Script::obj_col_eff);
}

// Counts from 0, so 2 gives box_sprite3; an index outside 0 to 5, such as -1 or 6, gives
// box_sprite1. The result refers to the member itself, so it must not outlive this object.
const std::string& Custom_Script::box_sprite(int i) const {
  const std::string* all[] = {&box_sprite1, &box_sprite2, &box_sprite3, &box_sprite4, &box_sprite5, &box_sprite6};
  return *all[i < 0 || i > 5 ? 0 : i];
}

}  // namespace lk
