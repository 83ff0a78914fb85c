// ButtonExtension: listeners added in code to a button (a node with a collider), each called
// with the fixed argument it captured, when a press on the button is released. A press that
// scrolled the scroll view around the button (ScrollBar::dragged) is a scroll, not a tap.
#pragma once

#include <functional>
#include <vector>

#include "host/scene/behaviour.h"

namespace lk {

class ButtonExtension : public Behaviour {
 public:
  static void AddEventListener(SceneNode& button, std::function<void()> listener);

  void on_release(const PointerEvent&) override;
  size_t listener_count() const { return listeners_.size(); }

 private:
  std::vector<std::function<void()>> listeners_;
};

}  // namespace lk
