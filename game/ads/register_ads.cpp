/*
 * Makes the ad service known to scenes by its class name.
 */
#include "game/ads/EMP_Script.h"
#include "game/register.h"
#include "host/scene/registry.h"

namespace lk {

void register_ads_classes() { register_class<EMP_Script>("EMP_Script"); }

}  // namespace lk
