/*
 * Answers the engine's platform questions through SDL and the data folder helpers, and logs
 * failures instead of throwing. Quitting and vibrating have no direct effect here: the first sets
 * a flag to be polled, the second writes a log line.
 */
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

}  // namespace

DesktopPlatform::DesktopPlatform() : opener_(system_open_url) {}

// The id is replaced only after it has been sanitised, so a refused one leaves the data folder
// where it was.
bool DesktopPlatform::set_application_id(const std::string& id) {
  auto clean = sanitize_app_id(id);
  if (!clean) {
    log_warning("application id refused: " + printable(id));
    return false;
  }
  app_id_ = *clean;
  return true;
}

// Worked out anew on each call, so a changed application id or override takes effect the next time
// it is asked for.
std::string DesktopPlatform::data_dir() const {
  const DataDirResult dir = ensure_data_dir(app_id_, data_dir_override_);
  if (!dir.ok()) log_error("data folder: " + dir.error);
  return dir.path;
}

// Calling an empty std::function throws, so with no opener set this reports failure instead.
bool DesktopPlatform::open_checked_url(const std::string& url) { return opener_ && opener_(url); }

void DesktopPlatform::vibrate() { log_info("vibrate (no vibration motor on the desktop)"); }

bool DesktopPlatform::quit() {
  quit_requested_ = true;
  return true;
}

}  // namespace lk
