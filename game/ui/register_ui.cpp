#include "game/register.h"
#include "game/ui/Feedback.h"
#include "game/ui/Hints_Panel.h"
#include "game/ui/Player_Settings.h"
#include "game/ui/Press_Feel.h"
#include "game/ui/Tap_Caption.h"
#include "game/ui/UI_Button.h"
#include "host/scene/registry.h"

namespace lk {

// Screen controls and the feedback a tap gets (captions, press feel, hotspot outlines, hints).
void register_ui_classes() {
  register_class<UI_Button>("UI_Button");
  register_class<Feedback>("Feedback");
  register_class<Tap_Caption>("Tap_Caption");
  register_class<Hints_Panel>("Hints_Panel");
  register_class<Press_Feel>("Press_Feel");
  register_class<Player_Settings>("Player_Settings");
}

}  // namespace lk
