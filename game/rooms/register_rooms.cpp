/*
 * Gives the registry the names of the room, view, door and node-data behaviours in one call. The
 * strings match the class names, and lookups by text such as get_behaviour("Property") depend on
 * them, so renaming one means changing its users too.
 */
#include "game/register.h"
#include "game/rooms/Auto_Align.h"
#include "game/rooms/Bg_Enter.h"
#include "game/rooms/Bgmove.h"
#include "game/rooms/Click_fun.h"
#include "game/rooms/Container_Zoom.h"
#include "game/rooms/Door_script.h"
#include "game/rooms/Property.h"
#include "game/rooms/Zoom_Touch.h"
#include "game/rooms/particle_size_change.h"
#include "host/scene/registry.h"

namespace lk {

// Rooms and views, doors and node data.
void register_rooms_classes() {
  register_class<Bg_Enter>("Bg_Enter");
  register_class<Bgmove>("Bgmove");
  register_class<Click_fun>("Click_fun");
  register_class<Zoom_Touch>("Zoom_Touch");
  register_class<Door_script>("Door_script");
  register_class<Container_Zoom>("Container_Zoom");
  register_class<Property>("Property");
  register_class<Auto_Align>("Auto_Align");
  register_class<particle_size_change>("particle_size_change");
}

}  // namespace lk
