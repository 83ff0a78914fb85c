// The controller's operations of the ads area: the web skip ad and the one-time skip notice.
#include "game/core/Global.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

void Global::bind_ads(Binder<Global>& b) {
  b.op("skip_adfun", &Global::skip_adfun)
      .op("skip_ad_alert_show", &Global::skip_ad_alert_show)
      .op("ad_alert_hide", &Global::ad_alert_hide)
      .op("popup_open", &Global::popup_open)
      .op("check_website", &Global::check_website)
      .op("page_call", &Global::page_call)
      .op("play_web_ad", &Global::play_web_ad)
      .op("gd_ads_calling", &Global::gd_ads_calling);
  b.field("ad_controller_url", &Global::ad_controller_url)
      .field("ad_controller_portal_url", &Global::ad_controller_portal_url);
  b.reset([] {
    gd_repeat_started = false;
    popup_covered_screen.clear();
  });
}

void Global::skip_adfun() {
  // The skip ad always goes to the "gd" network, whatever network the portal is routed to.
  if (scene().platform_id() == PlatformId::WebPage) gd_ads_calling();
}

void Global::skip_ad_alert_show() {
  // The notice says a skip plays an advertisement: only the web page plays one (skip_adfun).
  if (scene().platform_id() != PlatformId::WebPage || ad_alert_val) return;
  SceneNode* alert = scene().find("inventory/ad_alert");
  if (!alert || !alert->active_self()) return;
  ad_alert_val = true;
  alert->local_position = {0, 4.1f, 0};
  log_debug("ad_alert......................");
  Tweens& t = scene().tweens();
  t.sequence().append(t.move(*alert, {0, 3.13f, 0}, 1)).insert(5, t.move(*alert, {0, 5, 0}, 1));
  invoke(this, &Global::ad_alert_hide, 10.f);
}

void Global::ad_alert_hide() {
  if (SceneNode* alert = scene().find("inventory/ad_alert")) alert->set_active(false);
}

}  // namespace lk
