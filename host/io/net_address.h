// Telling addresses on the player's own machine or network from public ones, so that addresses
// named by data from the internet (a remote catalogue's icons and pictures) cannot make the game
// reach into the player's network: loopback, private and carrier-grade shared ranges,
// link-local, "this network" (0.0.0.0/8), multicast, reserved and broadcast IPv4; loopback,
// unspecified, unique-local, link-local, site-local and multicast IPv6, and IPv4 addresses
// mapped or embedded into IPv6.
#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>

namespace lk {

// A socket address (AF_INET or AF_INET6) of that kind. Other families count as local.
bool is_local_network_address(const sockaddr* address);

// The host of a URL (a name, an IPv4 address in any form the resolver accepts, such as
// "127.1" or "2130706433", or a bracketed IPv6 address) is such an address, or the name
// "localhost" or a name below it. Names that only resolve to such addresses are not known here;
// the HTTP service checks the address it connects to.
bool is_local_network_host(std::string_view host);

// The host of an http/https address in the canonical form of sanitize_url ("[...]" kept for
// IPv6), or nullopt.
std::optional<std::string> url_host(std::string_view url);

}  // namespace lk
