/*
 * Checks a web address before passing it to the host's own opener, and translates platform ids to
 * names and back.
 */
#include "host/platform.h"

#include "host/io/url.h"
#include "host/log.h"

namespace lk {

bool Platform::open_url(std::string_view url) {
  const auto clean = sanitize_url(url);
  if (!clean) {
    log_warning("open_url: refused an address that is not a plain http or https address: " + printable(url));
    return false;
  }
  return open_checked_url(*clean);
}

const char* platform_name(PlatformId id) {
  switch (id) {
    case PlatformId::Android:
      return "android";
    case PlatformId::WebPage:
      return "web";
    case PlatformId::IPhone:
      return "iphone";
    case PlatformId::Other:
      return "other";
  }
  return "other";
}

// Matches against platform_name's own strings, so both directions agree. The comparison is
// case-sensitive, and `out` keeps its old value when no name matches.
bool platform_from_name(std::string_view name, PlatformId& out) {
  for (PlatformId id : {PlatformId::Android, PlatformId::WebPage, PlatformId::IPhone, PlatformId::Other})
    if (name == platform_name(id)) return out = id, true;
  return false;
}

}  // namespace lk
