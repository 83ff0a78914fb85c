#include "host/backend/web/web_platform.h"

#include <emscripten/emscripten.h>

#include "host/backend/web/web_storage.h"
#include "host/io/url.h"
#include "host/log.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"

namespace lk {

namespace {

// Each plugin function is reached by its own fixed name; none returns a value. The bodies are
// JavaScript, which clang-format would break.
// clang-format off
EM_JS(void, lk_js_sync_files, (), { if (typeof SyncFiles === 'function') SyncFiles(); });
EM_JS(void, lk_js_gd_ad, (), { if (typeof gd_ad_fun === 'function') gd_ad_fun(); });
EM_JS(void, lk_js_a4g_ad, (), { if (typeof a4g_ad_fun === 'function') a4g_ad_fun(); });
EM_JS(void, lk_js_adinplay_ad, (), { if (typeof adinplay_ad_fun === 'function') adinplay_ad_fun(); });
EM_JS(void, lk_js_cpm_ad, (), { if (typeof cpm_ad_fun === 'function') cpm_ad_fun(); });
// The address goes to the page as a string argument, never into script text.
EM_JS(void, lk_js_open_url, (const char* url), {
  if (typeof open_url === 'function') open_url(UTF8ToString(url));
});
// clang-format on

struct PluginFunction {
  const char* name;
  void (*fn)();
};
constexpr PluginFunction kPluginFunctions[] = {
    {"SyncFiles", lk_js_sync_files},        {"gd_ad_fun", lk_js_gd_ad},   {"a4g_ad_fun", lk_js_a4g_ad},
    {"adinplay_ad_fun", lk_js_adinplay_ad}, {"cpm_ad_fun", lk_js_cpm_ad},
};

}  // namespace

namespace {
// The page's language tag, bounded, written into `out` (`size` bytes with the terminating zero).
// The body is JavaScript, which clang-format would break.
// clang-format off
EM_JS(void, lk_js_language, (char* out, int size), {
  stringToUTF8(String(navigator.language || "").slice(0, 35), out, size);
});
// clang-format on
}  // namespace

std::string WebPlatform::language() const {
  char tag[128] = {};
  lk_js_language(tag, int(sizeof tag));
  return tag;
}

std::string clean_page_domain(std::string_view raw) {
  std::string out;
  out.reserve(std::min(raw.size(), kMaxPageDomain));
  for (size_t i = 0; i < raw.size() && out.size() < kMaxPageDomain;) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c < 0x20 || c == 0x7f) {
      ++i;
      continue;
    }
    // U+0080..U+009F (C1 controls) are 0xC2 0x80..0x9F in UTF-8.
    if (c == 0xC2 && i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(raw[i + 1]) <= 0x9F) {
      i += 2;
      continue;
    }
    size_t len = 1;
    if (c >= 0xF0)
      len = 4;
    else if (c >= 0xE0)
      len = 3;
    else if (c >= 0xC0)
      len = 2;
    len = std::min(len, raw.size() - i);
    if (out.size() + len > kMaxPageDomain) break;
    out.append(raw.substr(i, len));
    i += len;
  }
  return out;
}

bool WebPageBridge::allowed(std::string_view function) {
  for (const PluginFunction& p : kPluginFunctions)
    if (function == p.name) return true;
  return false;
}

void WebPageBridge::call(const char* function) {
  const std::string_view name = function ? function : "";
  for (const PluginFunction& p : kPluginFunctions) {
    if (name == p.name) {
      ++calls_;
      p.fn();
      return;
    }
  }
  log_warning("page: no plugin function named \"" + printable(name) + "\"; call dropped");
}

bool WebPageBridge::receive_page_call(std::string_view raw_domain, Scene* scene) {
  domain_ = clean_page_domain(raw_domain);
  log_info("page_call: domain " + printable(domain_, kMaxPageDomain));
  if (!scene) return false;
  if (handler_ && handler_(*scene, domain_)) return true;
  for (const auto& b : scene->root().behaviours()) {
    const ClassInfo* info = b->class_info();
    const OpInfo* op = info ? info->op("page_call") : nullptr;
    if (op && op->call) {
      op->call(*b);
      return true;
    }
  }
  log_info("page_call: the game takes no domain; it is kept for later");
  return false;
}

std::string WebPlatform::data_dir() const { return kWebDataDir; }

bool WebPlatform::open_checked_url(const std::string& url) {
  lk_js_open_url(url.c_str());
  return true;
}

}  // namespace lk
