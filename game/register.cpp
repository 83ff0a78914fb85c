#include "game/register.h"

#include "host/scene/registry.h"

namespace lk {

void register_game_classes() {
  // Classes are added here as each area of the game lands.
  register_core_classes();
  register_rooms_classes();
  register_ads_classes();
  register_promo_classes();
  register_inventory_classes();
  register_puzzle_classes();
  register_ui_classes();
}

}  // namespace lk
