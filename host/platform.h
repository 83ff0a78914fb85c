// What the game may ask of the platform it runs on. Backends (desktop, web, headless) provide an
// implementation; behaviours reach it through Scene::platform(). Service pointers may be null
// where a platform lacks the service; callers degrade quietly.
#pragma once

#include <string>
#include <string_view>

namespace lk {

enum class PlatformId { Android, WebPage, IPhone, Other };

const char* platform_name(PlatformId id);
bool platform_from_name(std::string_view name, PlatformId& out);  // "android", "web", "iphone", "other"

class AudioService;
class HttpService;
class AdNetwork;
class DialogService;
class ScreenCapture;
class PageBridge;

class Platform {
 public:
  virtual ~Platform() = default;
  virtual PlatformId id() const = 0;
  virtual std::string application_id() const = 0;
  // Per-user folder for saves and downloads (created on first use); no trailing slash.
  virtual std::string data_dir() const = 0;
  // Opens an address in the system browser (a new tab on the web). Every host checks it the same
  // way: only what sanitize_url accepts (http/https, no credentials, no control characters, at
  // most kMaxUrlLength) reaches the host's opener, re-serialised; anything else is refused with
  // one warning line and false. The opener's own failure is false too.
  bool open_url(std::string_view url);
  virtual void vibrate() {}
  virtual bool quit() { return false; }  // false where an app cannot close itself (a browser tab)
  // The player's language tag as the system or the page gives it ("fr-FR"); "" when unknown.
  virtual std::string language() const { return ""; }

  // The services the backend (or a test) wires in, held here once for every host; null where the
  // platform lacks the service.
  AudioService* audio() const { return audio_service; }
  HttpService* http() const { return http_service; }
  AdNetwork* ads() const { return ad_network; }
  DialogService* dialogs() const { return dialog_service; }
  ScreenCapture* screenshots() const { return screen_capture; }
  PageBridge* page() const { return page_bridge; }
  void set_audio(AudioService* s) { audio_service = s; }
  void set_http(HttpService* s) { http_service = s; }
  void set_ads(AdNetwork* s) { ad_network = s; }
  void set_dialogs(DialogService* s) { dialog_service = s; }
  void set_screenshots(ScreenCapture* s) { screen_capture = s; }
  void set_page(PageBridge* s) { page_bridge = s; }

  AudioService* audio_service = nullptr;
  HttpService* http_service = nullptr;
  AdNetwork* ad_network = nullptr;
  DialogService* dialog_service = nullptr;
  ScreenCapture* screen_capture = nullptr;
  PageBridge* page_bridge = nullptr;

 protected:
  // Hands an address that passed open_url's check to the system; true when it was opened.
  virtual bool open_checked_url(const std::string& url) = 0;
};

}  // namespace lk
