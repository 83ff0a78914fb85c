/*
 * Registers the promo behaviours, together with the ScrollBar that swipe steers, under string
 * names that match their class names, so one call to this function covers the whole group.
 */
#include "game/promo/Android_Game_Popup.h"
#include "game/promo/Banner_Script.h"
#include "game/promo/GameComplete.h"
#include "game/promo/My_Ads.h"
#include "game/promo/Random_Bta.h"
#include "game/promo/swipe.h"
#include "game/register.h"
#include "host/scene/registry.h"
#include "host/scene/scroll_bar.h"

namespace lk {

void register_promo_classes() {
  register_class<Android_Game_Popup>("Android_Game_Popup");
  register_class<swipe>("swipe");
  register_class<ScrollBar>("ScrollBar");
  register_class<My_Ads>("My_Ads");
  register_class<Random_Bta>("Random_Bta");
  register_class<Banner_Script>("Banner_Script");
  register_class<GameComplete>("GameComplete");
}

}  // namespace lk
