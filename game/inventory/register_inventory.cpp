#include "game/inventory/AndroidComplete.h"
#include "game/inventory/HitScript.h"
#include "game/inventory/Inventory_Script.h"
#include "game/inventory/Object_Collect.h"
#include "game/inventory/box_add.h"
#include "game/register.h"
#include "host/scene/registry.h"

namespace lk {

// Object collection, the inventory bar, item use, hit targets and the completion screen.
void register_inventory_classes() {
  register_class<Object_Collect>("Object_Collect");
  register_class<box_add>("box_add");
  register_class<Inventory_Script>("Inventory_Script");
  register_class<HitScript>("HitScript");
  register_class<AndroidComplete>("AndroidComplete");
}

}  // namespace lk
