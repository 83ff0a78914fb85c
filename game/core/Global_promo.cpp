// The controller's operations of the promotion area: opening the pop-up and the web portal's ad
// routing (the controller file, the page's domain, the choice of network).
#include <cctype>

#include "game/core/Global.h"
#include "game/core/by_name.h"
#include "game/core/show.h"
#include "game/promo/catalog.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/services/page_bridge.h"
#include "host/time/delayed.h"

namespace lk {

namespace {

// page_call stops copying once it holds this many bytes, so a 300-character name keeps its first
// 253.
constexpr size_t kMaxDomain = 253;

// An empty domain matches no list, so with no name from the page play_web_ad goes on to the
// others_ad choices.
bool listed(const std::string& list, const std::string& domain) {
  return !domain.empty() && promo::contains(list, domain);
}

}  // namespace

// While zoom or inner_open is set or popup_loaded is not, the call puts itself off by 3 s and
// tries again. The is_invoking check keeps one retry pending however often this is called. With
// testing set it ends without a retry.
void Global::popup_open() {
  if (testing) return;
  if (zoom || inner_open || !popup_loaded) {
    if (!is_invoking(this, &Global::popup_open)) invoke(this, &Global::popup_open, 3.f);
    return;
  }
  Scene& s = scene();
  // The name of the screen hidden here is kept in popup_covered_screen. If both are active, both
  // are hidden and the later one, AndroidComplete, is the name kept.
  for (const char* screen : {"GameComplete", "AndroidComplete"})
    if (SceneNode* c = s.find(screen); c && c->active_self()) {
      if (SceneNode* b = c->find_child("pop_up_btn")) b->set_active(false);
      c->set_active(false);
      popup_covered_screen = screen;
    }
  set_path_shown(s, "Title", false);
  set_path_shown(s, "Bg" + std::to_string(current_bg), false);
  set_path_shown(s, "inventory", false);
  set_path_shown(s, "black", false);
  if (SceneNode* popup = s.find("Game_Popup")) s.tweens().move_y(*popup, 0, 0.5f);
  SceneNode* content = s.find("Game_Popup/Scroll View/Viewport/Content");
  call_by_name(behaviour_named(content, "swipe"), "pos_set", "Global");
}

// ---- web portal ------------------------------------------------------------------------------

void Global::check_website() { check_website_from(0); }

// Value 0 tries ad_controller_url and, on failure, starts once more with 1, the portal address; a
// failure there ends the search with ad_json false. A missing body, unreadable text and an empty
// list all count as failure.
void Global::check_website_from(int val) {
  const std::string& url = val == 1 ? ad_controller_portal_url : ad_controller_url;
  // The reply may come after this object is gone, so the callback holds a reference it can test
  // instead of a bare this.
  BehaviourRef<Global> self(this);
  promo::fetch(scene(), url, true, promo::kMaxJsonBytes, [self, val](std::optional<std::string> body) {
    Global* g = self.get();
    if (!g) return;
    std::optional<std::vector<WebNames>> names;
    if (body) names = promo::read_web_names(*body);
    if (!names || names->empty()) {
      log_debug("not_load_json");
      ad_json = false;
      if (val == 0) g->check_website_from(1);
      return;
    }
    ad_json = true;
    g->web_names = std::move(*names);
    log_debug("json_loaded");
    // This choice is only logged; play_web_ad makes it again, in the same order, when play starts.
    const WebNames& w = g->web_names.front();
    if (listed(w.gd_websites, website_name))
      log_debug("apply_run_gd_ad");
    else if (listed(w.cpm_websites, website_name))
      log_debug("apply_run_cpm");
    else if (listed(w.a4g_websites, website_name))
      log_debug("apply_run_a4g_ad");
    else if (listed(w.adinplay_websites, website_name))
      log_debug("apply_run_adinplay_ad");
  });
}

void Global::page_call(std::string domain) {
  std::string clean;
  for (char c : domain) {
    if (clean.size() >= kMaxDomain) break;
    // The cast matters: iscntrl is undefined for negative values, which bytes above 127 become
    // where char is signed.
    if (std::iscntrl(static_cast<unsigned char>(c))) continue;
    clean += c;
  }
  website_name = clean;
  log_debug("domain_name" + clean);
}

// The first list holding the domain wins, in the order gd, cpm, a4g, adinplay. The gd call is put
// off by 10 s, while the other three reach the page at once.
void Global::play_web_ad() {
  if (scene().platform_id() != PlatformId::WebPage) return;
  auto page_fn = [this](const char* fn) {
    Platform* p = scene().platform();
    if (PageBridge* page = p ? p->page() : nullptr)
      page->call(fn);
    else
      log_warning(std::string("Global: no host page for ") + fn);
  };
  if (!ad_json || web_names.empty()) {
    log_debug("json_fail_run_gd_ad");
    invoke(this, &Global::gd_ads_calling, 10.f);
    return;
  }
  const WebNames& w = web_names.front();
  if (listed(w.gd_websites, website_name)) {
    log_debug("run_gd_ad");
    invoke(this, &Global::gd_ads_calling, 10.f);
  } else if (listed(w.cpm_websites, website_name)) {
    log_debug("run_cpm");
    page_fn("cpm_ad_fun");
  } else if (listed(w.a4g_websites, website_name)) {
    log_debug("run_a4g_ad");
    page_fn("a4g_ad_fun");
  } else if (listed(w.adinplay_websites, website_name)) {
    log_debug("run_adinplay_ad");
    page_fn("adinplay_ad_fun");
  } else if (promo::contains(w.others_ad, "gd_websites")) {
    // The domain is in none of the four lists, so others_ad decides, and it is searched for a
    // list's name rather than for a domain.
    log_debug("other_gd_ad");
    // One repeating chain per run, however often play starts.
    if (!gd_repeat_started) {
      gd_repeat_started = true;
      // The first call comes after 20 s and the next ones 300 s apart: at 20, 320, 620 s.
      invoke_repeating(this, &Global::gd_ads_calling, 20.f, 300.f);
    }
  } else if (promo::contains(w.others_ad, "cpm_websites")) {
    log_debug("other_run_cpm");
    page_fn("cpm_ad_fun");
  } else if (promo::contains(w.others_ad, "a4g_websites")) {
    log_debug("other_run_a4g_ad");
    page_fn("a4g_ad_fun");
  } else if (promo::contains(w.others_ad, "adinplay_websites")) {
    log_debug("other_run_adinplay_ad");
    page_fn("adinplay_ad_fun");
  } else {
    log_debug("other_run_error_a4g_ad");
    page_fn("a4g_ad_fun");
  }
}

void Global::gd_ads_calling() {
  log_debug("gd...playing");
  Platform* p = scene().platform();
  if (PageBridge* page = p ? p->page() : nullptr)
    page->call("gd_ad_fun");
  else
    log_warning("Global: no host page for gd_ad_fun");
}

}  // namespace lk
