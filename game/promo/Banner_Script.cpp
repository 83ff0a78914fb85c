/*
 * Writes the banner's visibility explicitly for both cases, so its stored state does not matter; a
 * scene without that node is skipped, and this node still hides on Android.
 */
#include "game/promo/Banner_Script.h"

#include "host/scene/scene.h"

namespace lk {

void Banner_Script::bind(Binder<Banner_Script>& b) { b.op("close_title_banner", &Banner_Script::close_title_banner); }

void Banner_Script::on_first_frame() {
  const bool android = scene().platform_id() == PlatformId::Android;
  if (SceneNode* banner = scene().find("inventory/Android_banner")) banner->set_active(!android);
  if (android) node().set_active(false);
}

void Banner_Script::close_title_banner() { node().set_active(false); }

}  // namespace lk
