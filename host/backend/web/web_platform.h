// The web implementation of Platform and of the host page bridge.
//
// WebPlatform: identity WebPage, the data folder on IDBFS (web_storage.h), links that passed
// Platform::open_url's check handed to the page's `open_url(url)` function as data, no
// vibration, no quitting (a page cannot close its tab). The service pointers are Platform's; the
// page bridge is this platform's own.
//
// WebPageBridge: calls the page's plugin functions. Only the fixed names SyncFiles, gd_ad_fun,
// a4g_ad_fun, adinplay_ad_fun and cpm_ad_fun reach the page; each is a void JS function with no
// arguments, so nothing is returned into the wasm heap. It also keeps the domain the page reports
// through page_call.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/platform.h"
#include "host/services/page_bridge.h"

namespace lk {

class Scene;

// Longest domain name (RFC 1035 presentation form without the final dot).
inline constexpr size_t kMaxPageDomain = 253;
// The domain as the host keeps it: control characters (C0, DEL, C1 in UTF-8) removed, then cut
// to kMaxPageDomain bytes without splitting a UTF-8 sequence.
std::string clean_page_domain(std::string_view raw);

class WebPageBridge : public PageBridge {
 public:
  // Names outside the allow-list are refused with a log line and never reach the page.
  void call(const char* function) override;
  static bool allowed(std::string_view function);

  std::string domain() const override { return domain_; }
  // Hands the cleaned domain to the game; returns whether the game took it. Set by the program,
  // which knows the game's controller.
  using DomainHandler = std::function<bool(Scene& scene, const std::string& domain)>;
  void set_domain_handler(DomainHandler fn) { handler_ = std::move(fn); }
  // Stores the cleaned domain, then passes it to the domain handler, or else calls a no-argument
  // operation "page_call" of the first behaviour on the scene's root that has one (which reads
  // domain()); logged when neither takes it. Returns whether the game took it.
  bool receive_page_call(std::string_view raw_domain, Scene* scene);
  int calls() const { return calls_; }

 private:
  std::string domain_;
  DomainHandler handler_;
  int calls_ = 0;
};

class WebPlatform : public Platform {
 public:
  WebPlatform() { set_page(&bridge_); }
  WebPlatform(const WebPlatform&) = delete;
  WebPlatform& operator=(const WebPlatform&) = delete;

  PlatformId id() const override { return PlatformId::WebPage; }
  std::string application_id() const override { return app_id_; }
  std::string data_dir() const override;
  std::string language() const override;  // navigator.language
  WebPageBridge& bridge() { return bridge_; }

  void set_application_id(std::string id) { app_id_ = std::move(id); }

 protected:
  bool open_checked_url(const std::string& url) override;

 private:
  std::string app_id_ = "com.latchkey.demo";
  WebPageBridge bridge_;
};

}  // namespace lk
