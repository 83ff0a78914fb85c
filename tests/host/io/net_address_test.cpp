/*
 * Checks which hosts and socket addresses count as local, and what that means for HTTP requests.
 * The question is asked at two levels: is_local_network_host takes the host as written in a URL,
 * while is_local_network_address takes a binary sockaddr. The last test shows the effect, with
 * checked_request_url rejecting a local host once public_only is set.
 */
#include "host/io/net_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include "host/io/http.h"

namespace lk {
namespace {

TEST(NetAddress, LocalNetworkHostsInEverySpelling) {
  struct Case {
    const char* host;
    bool local;
  };
  const Case cases[] = {
      {"127.0.0.1", true},
      {"127.8.9.10", true},
      {"127.1", true},
      {"2130706433", true},
      {"0x7f000001", true},
      {"0177.0.0.1", true},
      {"0.0.0.0", true},
      {"0", true},
      {"10.1.2.3", true},
      {"172.16.0.1", true},
      {"172.31.255.255", true},
      {"172.32.0.1", false},
      {"192.168.0.1", true},
      {"169.254.169.254", true},
      {"100.64.0.1", true},
      {"100.128.0.1", false},
      {"224.0.0.1", true},
      {"255.255.255.255", true},
      {"8.8.8.8", false},
      {"93.184.216.34", false},
      {"localhost", true},
      {"LOCALHOST.", true},
      {"a.b.localhost", true},
      {"localhost.example", false},
      {"img.example", false},
      {"1.example", false},
      {"[::1]", true},
      {"[::]", true},
      {"[fe80::1]", true},
      {"[fc00::1]", true},
      {"[fd12:3456::1]", true},
      {"[ff02::1]", true},
      {"[::ffff:127.0.0.1]", true},
      {"[::ffff:10.0.0.1]", true},
      {"[::ffff:8.8.8.8]", false},
      {"[64:ff9b::a00:1]", true},
      {"[2001:db8::1]", false},
      {"[2606:4700::1111]", false},
      {"[zz]", true},
      {"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_local_network_host(c.host), c.local) << c.host;
}

TEST(NetAddress, SocketAddresses) {
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  ::inet_pton(AF_INET, "192.168.1.1", &v4.sin_addr);
  EXPECT_TRUE(is_local_network_address(reinterpret_cast<sockaddr*>(&v4)));
  ::inet_pton(AF_INET, "1.1.1.1", &v4.sin_addr);
  EXPECT_FALSE(is_local_network_address(reinterpret_cast<sockaddr*>(&v4)));
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &v6.sin6_addr);
  EXPECT_TRUE(is_local_network_address(reinterpret_cast<sockaddr*>(&v6)));
  ::inet_pton(AF_INET6, "2001:4860::8888", &v6.sin6_addr);
  EXPECT_FALSE(is_local_network_address(reinterpret_cast<sockaddr*>(&v6)));
  // A family other than IPv4 and IPv6 counts as local too.
  sockaddr other{};
  other.sa_family = AF_UNIX;
  EXPECT_TRUE(is_local_network_address(&other));
}

TEST(NetAddress, PublicOnlyRequestsRefuseLocalHosts) {
  HttpRequest r;
  r.url = "http://127.0.0.1:9/x";
  EXPECT_TRUE(checked_request_url(r).has_value()) << "configured addresses may be local";
  // The address stays the same, so this flag alone turns acceptance into refusal.
  r.public_only = true;
  std::string why;
  EXPECT_FALSE(checked_request_url(r, &why).has_value());
  EXPECT_NE(why.find("local"), std::string::npos);
  r.url = "https://IMG.example:8443/a.png";
  // The host is lowercased while port and path are kept.
  EXPECT_EQ(checked_request_url(r), "https://img.example:8443/a.png");
  EXPECT_EQ(url_host("https://img.example:8443/a.png"), "img.example");
  // The port is dropped but the brackets stay, the form in which the table above passes IPv6
  // hosts.
  EXPECT_EQ(url_host("http://[::1]:80/"), "[::1]");
  EXPECT_EQ(url_host("nothing"), std::nullopt);
}

}  // namespace
}  // namespace lk
