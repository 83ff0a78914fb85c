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
  // Opens an address in the system browser (a new tab on the web). Only http/https addresses
  // pass; false (and a log line) for anything else.
  virtual bool open_url(std::string_view url) = 0;
  virtual void vibrate() {}
  virtual bool quit() { return false; }  // false where an app cannot close itself (a browser tab)
  // The player's language tag as the system or the page gives it ("fr-FR"); "" when unknown.
  virtual std::string language() const { return ""; }

  virtual AudioService* audio() { return nullptr; }
  virtual HttpService* http() { return nullptr; }
  virtual AdNetwork* ads() { return nullptr; }
  virtual DialogService* dialogs() { return nullptr; }
  virtual ScreenCapture* screenshots() { return nullptr; }
  virtual PageBridge* page() { return nullptr; }
};

}  // namespace lk
