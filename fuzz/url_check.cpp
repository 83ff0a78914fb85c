// Address checks for everything that comes from outside (catalogues, scene data, remote files):
// canonical forms are stable, never longer than the cap, free of control characters and spaces,
// and a public-only request never goes to a local-network host.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/io/http.h"
#include "host/io/net_address.h"
#include "host/io/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto url = lk::sanitize_url(text)) {
    if (url->size() > lk::kMaxUrlLength) __builtin_trap();
    for (unsigned char c : *url)
      if (c <= 0x20 || c >= 0x7f) __builtin_trap();
    if (lk::sanitize_url(*url) != *url) __builtin_trap();  // canonical form is a fixed point
    if (!lk::is_http_url(*url)) __builtin_trap();
    auto host = lk::url_host(*url);
    if (!host) __builtin_trap();
    lk::HttpRequest req;
    req.url = *url;
    req.public_only = true;
    if (lk::checked_request_url(req).has_value() == lk::is_local_network_host(*host)) __builtin_trap();
  }
  if (auto file = lk::sanitize_file_url(text)) {
    if (file->rfind("file:///", 0) != 0) __builtin_trap();
    auto path = lk::file_url_path(*file);
    if (!path || path->empty() || path->front() != '/') __builtin_trap();
    if (path->find("/../") != std::string::npos) __builtin_trap();
  }
  (void)lk::is_local_network_host(text);
  return 0;
}
