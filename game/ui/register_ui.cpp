#include "game/register.h"
#include "game/ui/UI_Button.h"
#include "host/scene/registry.h"

namespace lk {

// Screen controls.
void register_ui_classes() { register_class<UI_Button>("UI_Button"); }

}  // namespace lk
