#include "game/register.h"
#include "host/scene/registry.h"

namespace lk {

void register_promo_classes() {}

}  // namespace lk
