#include "game/promo/ButtonExtension.h"

#include "host/scene/scroll_bar.h"

namespace lk {

void ButtonExtension::AddEventListener(SceneNode& button, std::function<void()> listener) {
  if (listener) button.add<ButtonExtension>().listeners_.push_back(std::move(listener));
}

void ButtonExtension::on_release(const PointerEvent&) {
  if (const ScrollBar* s = ScrollBar::around(&node()); s && s->dragged()) return;
  // A listener may destroy this button or add listeners; call a copy.
  const std::vector<std::function<void()>> calls = listeners_;
  for (const auto& fn : calls) fn();
}

}  // namespace lk
