// The web host page as the game sees it: calls of the page's plugin functions by name.
// Only the web backend provides one; elsewhere Platform::page() is null.
#pragma once

#include <string>

namespace lk {

class PageBridge {
 public:
  virtual ~PageBridge() = default;
  // Calls the page function `fn` with no arguments (e.g. "SyncFiles").
  virtual void call(const char* fn) = 0;
  // The domain the page reported through page_call (empty until it has).
  virtual std::string domain() const { return {}; }
};

}  // namespace lk
