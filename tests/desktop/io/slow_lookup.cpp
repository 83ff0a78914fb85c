// A name lookup that takes its time: the test program's own getaddrinfo (exported, so the
// dlopen'ed libcurl's resolver thread calls it) sleeps for one host name and hands every other
// name to the system's.
#include "tests/desktop/io/slow_lookup.h"

#include <dlfcn.h>
#include <netdb.h>

#include <cstring>
#include <thread>

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
  using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  if (node && std::strcmp(node, lk::test::kSlowLookupHost) == 0) {
    std::this_thread::sleep_for(lk::test::kSlowLookupTime);
    return EAI_AGAIN;
  }
  return real ? real(node, service, hints, res) : EAI_FAIL;
}
