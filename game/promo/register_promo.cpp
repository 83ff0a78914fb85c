#include "game/promo/Android_Game_Popup.h"
#include "game/register.h"
#include "host/scene/registry.h"

namespace lk {

void register_promo_classes() { register_class<Android_Game_Popup>("Android_Game_Popup"); }

}  // namespace lk
