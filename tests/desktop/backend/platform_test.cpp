#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/backend/desktop/desktop_platform.h"
#include "host/backend/headless/headless.h"
#include "host/log.h"

namespace lk {
namespace {

struct UrlCase {
  const char* in;
  const char* opened;  // null: refused, the opener is never called
};

// The desktop and the headless host take the same addresses, so tests run the shipped policy.
TEST(DesktopPlatform, OpenUrlPassesOnlyPlainWebAddressesOnEveryHost) {
  const UrlCase cases[] = {
      {"https://example.org/page?x=1#top", "https://example.org/page?x=1#top"},
      {"HTTP://Example.ORG", "http://example.org/"},
      {"http://example.org:8080/a", "http://example.org:8080/a"},
      {"javascript:alert(1)", nullptr},
      {"file:///etc/passwd", nullptr},
      {"mailto:someone@example.org", nullptr},
      {"ftp://example.org/", nullptr},
      {"", nullptr},
      {"example.org", nullptr},
      {"https://", nullptr},
      {"https://user:secret@example.org/", nullptr},
      {" https://example.org/", nullptr},
      {"https://example.org/a b", nullptr},
      {"https://example.org/\n--flag", nullptr},
      {"-https://example.org/", nullptr},
  };
  for (const UrlCase& c : cases) {
    DesktopPlatform p;
    std::vector<std::string> opened;
    p.set_url_opener([&](const std::string& u) {
      opened.push_back(u);
      return true;
    });
    const bool ok = p.open_url(c.in);
    if (c.opened) {
      EXPECT_TRUE(ok) << c.in;
      ASSERT_EQ(opened.size(), 1u) << c.in;
      EXPECT_EQ(opened[0], c.opened) << c.in;
    } else {
      EXPECT_FALSE(ok) << c.in;
      EXPECT_TRUE(opened.empty()) << c.in << " reached the opener as " << (opened.empty() ? "" : opened[0]);
    }
    HeadlessPlatform h;
    EXPECT_EQ(h.open_url(c.in), ok) << "headless: " << c.in;
    EXPECT_EQ(h.opened_urls, opened) << "headless: " << c.in;
  }
}

TEST(DesktopPlatform, RefusedAddressCannotForgeLogLines) {
  DesktopPlatform p;
  p.set_url_opener([](const std::string&) { return true; });
  clear_log();
  EXPECT_FALSE(p.open_url("javascript:x\n[error] forged line"));
  ASSERT_FALSE(log_lines().empty());
  for (const LogLine& l : log_lines()) EXPECT_EQ(l.text.find('\n'), std::string::npos) << l.text;
  EXPECT_TRUE(log_contains("javascript:x?[error] forged line", LogLevel::Warning));
}

TEST(DesktopPlatform, OpenerFailureIsReportedAsFailure) {
  DesktopPlatform p;
  int calls = 0;
  p.set_url_opener([&](const std::string&) {
    ++calls;
    return false;
  });
  EXPECT_FALSE(p.open_url("https://example.org/"));
  EXPECT_EQ(calls, 1);
}

TEST(DesktopPlatform, DataFolderOverrideIsCreatedAndAppIdCannotClimb) {
  const auto base = std::filesystem::temp_directory_path() / ("lk_desktop_platform_" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  DesktopPlatform p;
  p.set_data_dir_override((base / "nested" / "data").string());
  const std::string dir = p.data_dir();
  EXPECT_EQ(dir, (base / "nested" / "data").string());
  EXPECT_TRUE(std::filesystem::is_directory(dir));

  EXPECT_EQ(p.application_id(), "com.latchkey.demo");
  EXPECT_FALSE(p.set_application_id("../../escape"));
  EXPECT_FALSE(p.set_application_id(""));
  EXPECT_EQ(p.application_id(), "com.latchkey.demo");
  EXPECT_TRUE(p.set_application_id("com.example/game"));
  EXPECT_EQ(p.application_id().find('/'), std::string::npos);
  std::filesystem::remove_all(base);
}

TEST(DesktopPlatform, IdentityAndQuit) {
  DesktopPlatform p;
  EXPECT_EQ(p.id(), PlatformId::Other);
  p.set_id(PlatformId::Android);
  EXPECT_EQ(p.id(), PlatformId::Android);
  EXPECT_FALSE(p.quit_requested());
  EXPECT_TRUE(p.quit());
  EXPECT_TRUE(p.quit_requested());
}

}  // namespace
}  // namespace lk
