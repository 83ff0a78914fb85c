#include "host/platform.h"

namespace lk {

const char* platform_name(PlatformId id) {
  switch (id) {
    case PlatformId::Android: return "android";
    case PlatformId::WebPage: return "web";
    case PlatformId::IPhone: return "iphone";
    case PlatformId::Other: return "other";
  }
  return "other";
}

bool platform_from_name(std::string_view name, PlatformId& out) {
  for (PlatformId id : {PlatformId::Android, PlatformId::WebPage, PlatformId::IPhone, PlatformId::Other})
    if (name == platform_name(id)) return out = id, true;
  return false;
}

}  // namespace lk
