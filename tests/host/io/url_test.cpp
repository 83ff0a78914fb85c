#include "host/io/url.h"

#include <gtest/gtest.h>

#include <string>

namespace lk {
namespace {

struct UrlCase {
  std::string input;
  const char* expected;  // nullptr = refused
};

std::string show(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out.size() > 80 ? out.substr(0, 80) + "..." : out;
}

TEST(Url, SanitizeTable) {
  const std::string long_path(2100, 'a');
  const UrlCase cases[] = {
      {"https://example.com/games.json", "https://example.com/games.json"},
      {"HTTP://Example.COM/a?b#c", "http://example.com/a?b#c"},
      {"hTtPs://example.com", "https://example.com/"},
      {"http://example.com?q=1", "http://example.com/?q=1"},
      {"http://example.com:8080/x", "http://example.com:8080/x"},
      {"http://example.com:0080/x", "http://example.com:80/x"},
      {"http://[::1]:8080/x", "http://[::1]:8080/x"},
      {"http://[2001:DB8::1]/", "http://[2001:db8::1]/"},
      {"http://a.b-c_d.example/p%20q", "http://a.b-c_d.example/p%20q"},
      {"http://h/100%", "http://h/100%25"},
      {"http://h/a\"<b>{c}|\\^`", "http://h/a%22%3Cb%3E%7Bc%7D%7C%5C%5E%60"},
      {"http://h/caf\xc3\xa9", "http://h/caf%C3%A9"},
      {"http://h/a#b#c", "http://h/a#b%23c"},
      // Schemes that run code, read local files or open other apps.
      {"javascript:alert(1)", nullptr},
      {"JavaScript://example.com/%0aalert(1)", nullptr},
      {"file:///etc/passwd", nullptr},
      {"data:text/html,<script>", nullptr},
      {"intent://scan/#Intent;scheme=zxing;end", nullptr},
      {"ftp://example.com/", nullptr},
      {"//example.com/x", nullptr},
      {"example.com/x", nullptr},
      {"http:example.com", nullptr},
      {"", nullptr},
      // Things that would change what a launcher or a header does.
      {"-x", nullptr},
      {"--new-window=http://a", nullptr},
      {" http://a/", nullptr},
      {"http://a b", nullptr},
      {"http://a/b c", nullptr},
      {std::string("http://a/\0b", 11), nullptr},
      {"http://a/\nSet-Cookie: x", nullptr},
      {"http://a/\r", nullptr},
      {"http://a/\x7f", nullptr},
      {"http://a/\t", nullptr},
      // Authority problems.
      {"http://u:p@h/", nullptr},
      {"http://u@h/", nullptr},
      {"http://good.com\\@evil.com/", nullptr},
      {"http:///x", nullptr},
      {"http://", nullptr},
      {"http://:80/", nullptr},
      {"http://h:/", nullptr},
      {"http://h:65536/", nullptr},
      {"http://h:0/", nullptr},
      {"http://h:8a/", nullptr},
      {"http://a..b/", nullptr},
      {"http://.a/", nullptr},
      {"http://caf\xc3\xa9.com/", nullptr},
      {"http://[::1/", nullptr},
      {"http://[zz::1]/", nullptr},
      {"http://[::1]x/", nullptr},
      {"http://[]/", nullptr},
      // Length.
      {"http://h/" + long_path, nullptr},
  };
  for (const auto& c : cases) {
    std::optional<std::string> got = sanitize_url(c.input);
    if (c.expected) {
      ASSERT_TRUE(got.has_value()) << "refused: " << show(c.input);
      EXPECT_EQ(*got, c.expected) << "input: " << show(c.input);
      EXPECT_TRUE(is_http_url(c.input)) << show(c.input);
    } else {
      EXPECT_FALSE(got.has_value()) << "accepted: " << show(c.input) << " -> " << show(got.value_or(""));
      EXPECT_FALSE(is_http_url(c.input)) << show(c.input);
    }
  }
}

TEST(Url, LengthLimitCountsInputAndEscapedOutput) {
  std::string at_limit = "http://h/" + std::string(kMaxUrlLength - 9, 'a');
  ASSERT_EQ(at_limit.size(), kMaxUrlLength);
  EXPECT_TRUE(sanitize_url(at_limit).has_value());
  EXPECT_FALSE(sanitize_url(at_limit + "a").has_value());
  // Short input that grows past the limit once escaped.
  std::string escapes = "http://h/" + std::string(800, '"');
  EXPECT_FALSE(sanitize_url(escapes).has_value());
}

TEST(Url, SanitizedOutputIsAFixedPoint) {
  for (const char* u : {"HTTP://Example.com/a?b#c", "http://h/a\"b", "http://[::1]:80", "http://h/caf\xc3\xa9?x=%zz"}) {
    std::optional<std::string> once = sanitize_url(u);
    ASSERT_TRUE(once) << u;
    EXPECT_EQ(sanitize_url(*once), once) << u;
  }
}

TEST(Url, FileAddresses) {
  struct FileCase {
    const char* input;
    const char* url;  // nullptr = refused
    const char* path;
  };
  const FileCase cases[] = {
      {"file:///srv/games/list.json", "file:///srv/games/list.json", "/srv/games/list.json"},
      {"FILE://localhost/srv/a%20b.json", "file:///srv/a%20b.json", "/srv/a b.json"},
      {"file://example.com/etc/passwd", nullptr, nullptr},
      {"file://srv/x", nullptr, nullptr},
      {"file:relative/x", nullptr, nullptr},
      {"file:///srv/../etc/passwd", nullptr, nullptr},
      {"file:///srv/%2e%2e/etc/passwd", nullptr, nullptr},
      {"file:///srv/a%2fb", nullptr, nullptr},
      {"file:///srv/a%00b", nullptr, nullptr},
      {"file:///srv/a%0ab", nullptr, nullptr},
      {"file:///srv/a%zz", nullptr, nullptr},
      {"file:///srv/a b", nullptr, nullptr},
      {"file:///srv/a?x", nullptr, nullptr},
      {"http://h/x", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    std::optional<std::string> url = sanitize_file_url(c.input);
    std::optional<std::string> path = file_url_path(c.input);
    if (c.url) {
      EXPECT_EQ(url.value_or("<refused>"), c.url) << c.input;
      EXPECT_EQ(path.value_or("<refused>"), c.path) << c.input;
    } else {
      EXPECT_FALSE(url) << c.input;
      EXPECT_FALSE(path) << c.input;
    }
  }
}

// Addresses in log lines: secret query and fragment values and user parts never appear.
TEST(Url, LoggableAddressesHideSecrets) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"https://s.example/v4/x?includeGridData=true&key=AIzaSECRET",
       "https://s.example/v4/x?includeGridData=true&key=REMOVED"},
      {"https://s.example/a?API_KEY=1&token=2;Access_Token=3&page=4",
       "https://s.example/a?API_KEY=REMOVED&token=REMOVED;Access_Token=REMOVED&page=4"},
      {"https://s.example/a?sig=abc&X-Amz-Signature=def&password=p&session_id=s&q=cats",
       "https://s.example/a?sig=REMOVED&X-Amz-Signature=REMOVED&password=REMOVED&session_id=REMOVED&q=cats"},
      {"https://s.example/cb#access_token=T&state=ok", "https://s.example/cb#access_token=REMOVED&state=ok"},
      {"https://user:pass@s.example/p?key=1", "https://s.example/p?key=REMOVED"},
      {"https://s.example/p?key", "https://s.example/p?key"},
      {"https://s.example/mail@home?a=1", "https://s.example/mail@home?a=1"},
      {"file:///games/demo/catalogue/house_ads.json", "file:///games/demo/catalogue/house_ads.json"},
      {"https://s.example/\n\x01?key=a\nb",
       "https://s.example/??"
       "?key=REMOVED"},
      {"not an address ?token=abc", "not an address ?token=REMOVED"},
  };
  for (const Case& c : cases) EXPECT_EQ(loggable_url(c.in), c.out) << show(c.in);
  const std::string long_url = "https://s.example/" + std::string(300, 'a') + "?key=SECRET";
  const std::string shown = loggable_url(long_url);
  EXPECT_EQ(shown.size(), 203u);
  EXPECT_EQ(shown.substr(200), "...");
  EXPECT_EQ(shown.find("SECRET"), std::string::npos);
}

}  // namespace
}  // namespace lk
