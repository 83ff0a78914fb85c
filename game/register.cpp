#include "game/register.h"

#include "game/puzzles/locks/NumberLock.h"
#include "game/rooms/Click_fun.h"
#include "host/log.h"
#include "host/scene/registry.h"

namespace lk {

void register_game_classes() {
  // One call per area; each area's register_*.cpp lists its classes.
  register_core_classes();       // game/core/register_core.cpp
  register_rooms_classes();      // game/rooms/register_rooms.cpp
  register_extras_classes();     // game/extras/register_extras.cpp
  register_ads_classes();        // game/ads/register_ads.cpp
  register_promo_classes();      // game/promo/register_promo.cpp
  register_inventory_classes();  // game/inventory/register_inventory.cpp
  register_puzzle_classes();     // game/puzzles/register_puzzles.cpp
  register_ui_classes();         // game/ui/register_ui.cpp

  // The one connection between areas that is not a class: a number lock's buttons are generic
  // buttons (rooms), and their releases reach the lock (puzzles) through this hook.
  Click_fun::set_number_lock_click([](Behaviour& lock, SceneNode& button) {
    if (auto* nl = behaviour_as<NumberLock>(&lock))
      nl->click_fun(button);
    else
      log_warning(button.path() + ": the lock is not a NumberLock");
  });
}

}  // namespace lk
