/*
 * Ties core behaviour types to string names in the class registry; each string is spelled
 * separately from its type, so renaming one leaves the other unchanged.
 */
#include "game/core/AudioManager.h"
#include "game/core/Custom_Script.h"
#include "game/core/Global.h"
#include "game/core/Menu_Script.h"
#include "game/core/Title.h"
#include "game/register.h"
#include "host/scene/registry.h"

namespace lk {

void register_core_classes() {
  register_class<Global>("Global");
  register_class<Custom_Script>("Custom_Script");
  register_class<AudioManager>("AudioManager");
  register_class<Title>("Title");
  register_class<Menu_Script>("Menu_Script");
}

}  // namespace lk
