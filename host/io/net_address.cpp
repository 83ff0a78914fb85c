/*
 * Decides whether an address or host name belongs to the local machine or network, leaning towards
 * yes: null, an empty host, an unknown family and a malformed bracketed address all count as
 * local. Socket addresses and numeric hosts both end in local_ipv4() or local_ipv6(), and the
 * latter hands the embedded IPv4 forms it recognises back to the former. url_host() cuts out the
 * host in the form is_local_network_host() takes.
 */
#include "host/io/net_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstring>

namespace lk {
namespace {

bool local_ipv4(uint32_t a) {  // host byte order
  // Compares the top `bits` bits. For 100.64/10 the shift is 22: 0x647FFFFF and 0x64400000 both
  // give 0x191, while 0x64800000 gives 0x192.
  auto in = [a](uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
  return in(0x00000000, 8) ||   // 0.0.0.0/8, "this network" (0.0.0.0 reaches the machine itself)
         in(0x0A000000, 8) ||   // 10/8
         in(0x64400000, 10) ||  // 100.64/10, shared (carrier NAT)
         in(0x7F000000, 8) ||   // 127/8
         in(0xA9FE0000, 16) ||  // 169.254/16, link-local
         in(0xAC100000, 12) ||  // 172.16/12
         in(0xC0000000, 24) ||  // 192.0.0/24, protocol assignments
         in(0xC0A80000, 16) ||  // 192.168/16
         in(0xC6120000, 15) ||  // 198.18/15, benchmarking
         in(0xE0000000, 4) ||   // multicast
         in(0xF0000000, 4);     // reserved and broadcast
}

bool local_ipv6(const uint8_t* b) {
  static const uint8_t zero[16] = {};
  if (std::memcmp(b, zero, 15) == 0 && (b[15] == 0 || b[15] == 1)) return true;  // :: and ::1
  if ((b[0] & 0xFE) == 0xFC) return true;                                        // fc00::/7 unique-local
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;                        // fe80::/10 link-local
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return true;                        // fec0::/10 site-local
  if (b[0] == 0xFF) return true;                                                 // multicast
  // Builds the host-order value local_ipv4() expects from the last four bytes: 127, 0, 0, 1 give
  // 0x7F000001. The casts keep the shift by 24 out of signed int.
  auto v4 = [b] { return uint32_t(b[12]) << 24 | uint32_t(b[13]) << 16 | uint32_t(b[14]) << 8 | b[15]; };
  static const uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(b, mapped, 12) == 0) return local_ipv4(v4());  // ::ffff:a.b.c.d
  if (std::memcmp(b, zero, 12) == 0) return local_ipv4(v4());    // ::a.b.c.d (deprecated form)
  static const uint8_t nat64[12] = {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
  if (std::memcmp(b, nat64, 12) == 0) return local_ipv4(v4());  // 64:ff9b::a.b.c.d
  return false;
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool is_local_network_address(const sockaddr* address) {
  if (!address) return true;
  if (address->sa_family == AF_INET) {
    sockaddr_in in;
    // Copied out because the pointer may not be aligned for the larger type; the caller's storage
    // must hold a whole sockaddr_in.
    std::memcpy(&in, address, sizeof in);
    return local_ipv4(ntohl(in.sin_addr.s_addr));
  }
  if (address->sa_family == AF_INET6) {
    sockaddr_in6 in6;
    std::memcpy(&in6, address, sizeof in6);
    return local_ipv6(in6.sin6_addr.s6_addr);
  }
  return true;
}

bool is_local_network_host(std::string_view host) {
  std::string h(host);
  // ASCII only and independent of the locale, so "LocalHost" matches the lower-case names below.
  for (char& c : h) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  while (!h.empty() && h.back() == '.') h.pop_back();  // "localhost." is the same name
  if (h.empty()) return true;
  if (h == "localhost" || ends_with(h, ".localhost")) return true;
  if (h.front() == '[' && h.back() == ']') {
    in6_addr a6;
    const std::string inner = h.substr(1, h.size() - 2);
    if (::inet_pton(AF_INET6, inner.c_str(), &a6) != 1) return true;  // not understood: not trusted
    return local_ipv6(a6.s6_addr);
  }
  // inet_aton takes every IPv4 form a resolver does ("127.1", "0x7f.1", "017700000001").
  in_addr a4;
  if (::inet_aton(h.c_str(), &a4) != 0) return local_ipv4(ntohl(a4.s_addr));
  return false;
}

std::optional<std::string> url_host(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(scheme_end + 3);
  // Path, query and fragment go first, so a ':' or ']' in them cannot be taken for part of the
  // host; "name:8080/a:b" becomes "name:8080", then "name".
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (!rest.empty() && rest.front() == '[') {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(0, close + 1));
  }
  // An empty host comes back as an empty string, not nullopt.
  return std::string(rest.substr(0, rest.find(':')));
}

}  // namespace lk
