// The host name whose lookup takes kSlowLookupTime in the desktop tests (slow_lookup.cpp).
#pragma once

#include <chrono>

namespace lk::test {
inline constexpr const char* kSlowLookupHost = "slow-lookup.invalid";
inline constexpr std::chrono::milliseconds kSlowLookupTime{3000};
}  // namespace lk::test
