#include "game/promo/Android_Game_Popup.h"
#include "game/promo/swipe.h"
#include "game/register.h"
#include "host/scene/registry.h"
#include "host/scene/scroll_bar.h"

namespace lk {

void register_promo_classes() {
  register_class<Android_Game_Popup>("Android_Game_Popup");
  register_class<swipe>("swipe");
  register_class<ScrollBar>("ScrollBar");
}

}  // namespace lk
