// HttpService over libcurl's multi interface, driven by pump() from the frame loop (no threads).
// Only http and https are spoken (file:// as well for requests with allow_file); redirects are
// followed at most 5 times and only to http/https; the body cap is enforced while receiving.
#pragma once

#include <memory>

#include "host/io/http.h"

namespace lk {

// nullptr if libcurl cannot be initialised.
std::unique_ptr<HttpService> make_curl_http();

}  // namespace lk
