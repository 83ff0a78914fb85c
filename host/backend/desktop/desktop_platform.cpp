#include "host/backend/desktop/desktop_platform.h"

#include <SDL.h>

#include "host/io/data_dir.h"
#include "host/io/url.h"
#include "host/log.h"
#include "host/scene/translations.h"

namespace lk {

std::string DesktopPlatform::language() const { return Translations::system_language(); }
namespace {

bool system_open_url(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0) {
    log_warning(std::string("open_url: the system could not open the address: ") + SDL_GetError());
    return false;
  }
  return true;
}

// Outside text in a log line: control characters would forge or split lines.
std::string printable(std::string_view s, size_t max = 200) {
  std::string out;
  for (unsigned char c : s.substr(0, max)) out += (c < 0x20 || c == 0x7f) ? '?' : char(c);
  if (s.size() > max) out += "...";
  return out;
}

}  // namespace

DesktopPlatform::DesktopPlatform() : opener_(system_open_url) {}

bool DesktopPlatform::set_application_id(const std::string& id) {
  auto clean = sanitize_app_id(id);
  if (!clean) {
    log_warning("application id refused: " + printable(id));
    return false;
  }
  app_id_ = *clean;
  return true;
}

std::string DesktopPlatform::data_dir() const {
  const DataDirResult dir = ensure_data_dir(app_id_, data_dir_override_);
  if (!dir.ok()) log_error("data folder: " + dir.error);
  return dir.path;
}

bool DesktopPlatform::open_url(std::string_view url) {
  const auto clean = sanitize_url(url);
  if (!clean) {
    log_warning("open_url: refused an address that is not a plain http or https address: " + printable(url));
    return false;
  }
  if (!opener_) return false;
  return opener_(*clean);
}

void DesktopPlatform::vibrate() { log_info("vibrate (no vibration motor on the desktop)"); }

bool DesktopPlatform::quit() {
  quit_requested_ = true;
  return true;
}

}  // namespace lk
