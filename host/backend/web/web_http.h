// HttpService on the browser's XMLHttpRequest. Browser callbacks only record what happened; pump() (once per
// frame) enforces each request's deadline and byte cap, aborts what broke them, and delivers the
// finished requests, so a callback never runs outside the frame loop. Configured local files
// (file:// with allow_file) are read from the in-memory file system and delivered on the next pump.
#pragma once

#include <memory>

#include "host/io/http.h"

namespace lk {

std::unique_ptr<HttpService> make_web_http();

}  // namespace lk
