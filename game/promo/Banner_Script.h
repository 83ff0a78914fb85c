// Banner_Script: decides whether the fixed banner node "inventory/Android_banner" shows: hidden
// on Android (where the ad network's banner takes its place, and this node goes too), shown
// elsewhere. close_title_banner hides this node.
#pragma once

#include "host/scene/behaviour.h"
#include "host/scene/registry.h"

namespace lk {

class Banner_Script : public Behaviour {
 public:
  static void bind(Binder<Banner_Script>& b);
  void on_first_frame() override;
  void close_title_banner();
};

}  // namespace lk
