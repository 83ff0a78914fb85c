// The explicit registration of the game's behaviour classes (static self-registration would be
// dropped by the linker from a static library): register_game_classes() calls one function per
// area, in game/register.cpp; each area's register_*.cpp lists that area's classes.
#pragma once

namespace lk {
// Registers every behaviour class of the game with the host's registry. Idempotent.
void register_game_classes();
// One registration function per area of the game.
void register_core_classes();
void register_rooms_classes();
void register_extras_classes();
void register_ads_classes();
void register_promo_classes();
void register_inventory_classes();
void register_puzzle_classes();
void register_ui_classes();
}  // namespace lk
