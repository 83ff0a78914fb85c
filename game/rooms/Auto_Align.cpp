/*
 * Works once per run of the node and only reads: a missing child and a child without a sprite end
 * in the same warning.
 */
#include "game/rooms/Auto_Align.h"

#include <string>

#include "host/log.h"

namespace lk {

void Auto_Align::on_first_frame() {
  const SceneNode* b1 = node().find_child("b1");
  const Sprite* s = b1 ? b1->sprite() : nullptr;
  if (!s) {
    log_warning(node().path() + " Auto_Align: no sprite on child \"b1\"");
    return;
  }
  log_debug(std::to_string(s->size.x * 100));
  log_debug(std::to_string(s->size.y * 100));
}

}  // namespace lk
