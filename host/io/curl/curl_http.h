// HttpService over libcurl's multi interface, driven by pump() from the frame loop (no threads).
// Only http and https are spoken (file:// as well for requests with allow_file); redirects are
// followed at most 5 times and only to http/https; the body cap is enforced while receiving;
// public_only requests never connect to a local-network address. libcurl itself is opened at
// the first request that passes the address checks (host/io/curl/curl_library.h); a machine
// without it answers each such request with NetworkError.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/io/http.h"

namespace lk {

struct CurlOptions {
  // "name:port:address" entries answered instead of the resolver (tests point public-looking
  // names at a local server with them).
  std::vector<std::string> resolve;
};

std::unique_ptr<HttpService> make_curl_http(CurlOptions options = {});

}  // namespace lk
