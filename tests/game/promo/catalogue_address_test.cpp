#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/promo/catalog.h"
#include "host/backend/headless/headless.h"
#include "host/io/fake_http.h"
#include "host/log.h"

namespace lk::test {
namespace {

using promo::listed_address;
using promo::with_game_folder;

const char* kLocal = "file:///opt/game/catalogue/M7T_Popup.json";
const char* kWeb = "https://gd.example/popup/M7T_Popup.json";

// Which addresses a catalogue may name, by where the catalogue came from.
TEST(CatalogueAddress, FileIconsOnlyInsideALocalCatalogueFolder) {
  struct Case {
    const char* address;
    const char* catalogue;
    bool https_only;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      // Local catalogue: files in its folder or below, absolute or relative.
      {"file:///opt/game/catalogue/icon1.png", kLocal, false, "file:///opt/game/catalogue/icon1.png"},
      {"file://localhost/opt/game/catalogue/icon1.png", kLocal, false, "file:///opt/game/catalogue/icon1.png"},
      {"icon1.png", kLocal, false, "file:///opt/game/catalogue/icon1.png"},
      {"icons/icon1.png", kLocal, false, "file:///opt/game/catalogue/icons/icon1.png"},
      {"./icon1.png", kLocal, false, "file:///opt/game/catalogue/./icon1.png"},
      {"file:///opt/game/catalogue//icons/./a.png", kLocal, false, "file:///opt/game/catalogue//icons/./a.png"},
      // ... and never out of it.
      {"../x.png", kLocal, false, std::nullopt},
      {"icons/../../x.png", kLocal, false, std::nullopt},
      {"%2e%2e/x.png", kLocal, false, std::nullopt},
      {"..%2fx.png", kLocal, false, std::nullopt},
      {"file:///opt/game/catalogue/../save.txt", kLocal, false, std::nullopt},
      {"file:///opt/game/art/box1.png", kLocal, false, std::nullopt},
      {"file:///opt/game/catalogue-other/icon1.png", kLocal, false, std::nullopt},
      {"file:///opt/game/catalogue/", kLocal, false, std::nullopt},
      {"file:///etc/passwd", kLocal, false, std::nullopt},
      {"file://otherhost/opt/game/catalogue/icon1.png", kLocal, false, std::nullopt},
      {"/opt/game/catalogue/icon1.png", kLocal, false, std::nullopt},
      {"//evil.example/x.png", kLocal, false, std::nullopt},
      {"icon 1.png", kLocal, false, std::nullopt},
      {"icon1.png?x", kLocal, false, std::nullopt},
      // A catalogue from the web, or a source that must be https, never names files.
      {"file:///opt/game/catalogue/icon1.png", kWeb, false, std::nullopt},
      {"icon1.png", kWeb, false, std::nullopt},
      {"file:///opt/game/catalogue/icon1.png", "", false, std::nullopt},
      {"icon1.png", kLocal, true, std::nullopt},
      {"file:///opt/game/catalogue/icon1.png", kLocal, true, std::nullopt},
      // A catalogue whose own address is not a usable file address gives no folder.
      {"file:///opt/game/catalogue/icon1.png", "file:///opt/game/../catalogue/M7T_Popup.json", false, std::nullopt},
      // Web addresses: from any catalogue, canonical; https only where asked.
      {"https://img.example/a.png", kLocal, false, "https://img.example/a.png"},
      {"HTTP://IMG.example/a.png", kWeb, false, "http://img.example/a.png"},
      {"http://img.example/a.png", kWeb, true, std::nullopt},
      {"https://img.example/a.png", kWeb, true, "https://img.example/a.png"},
      // Other schemes and garbage.
      {"javascript:alert(1)", kLocal, false, std::nullopt},
      {"javascript:alert(1)", kWeb, false, std::nullopt},
      {"data:image/png;base64,AAAA", kLocal, false, std::nullopt},
      {"intent://x#Intent;end", kWeb, false, std::nullopt},
      {"", kLocal, false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listed_address(c.address, c.catalogue, c.https_only), c.expected)
        << "address \"" << c.address << "\" in \"" << c.catalogue << "\"" << (c.https_only ? " (https only)" : "");
  }
}

TEST(CatalogueAddress, GameFolderIsFilledInAsAnAbsoluteEncodedPath) {
  EXPECT_EQ(with_game_folder("file://{game}/catalogue/a.json", "/opt/my game/"),
            "file:///opt/my%20game/catalogue/a.json");
  EXPECT_EQ(with_game_folder("file://{game}/catalogue/a.json", "/game"), "file:///game/catalogue/a.json");
  EXPECT_EQ(with_game_folder("https://x.example/{game}/a.json", "/game"), "https://x.example/{game}/a.json");
  EXPECT_EQ(with_game_folder("file://{game}/a.json", ""), std::nullopt);
  // ".." is not allowed in file addresses, so the folder is resolved first.
  EXPECT_EQ(with_game_folder("file://{game}/a.json", "/no-such-root/tests/../games/demo"),
            "file:///no-such-root/games/demo/a.json");
  // A relative folder is taken from the current directory, so the address is absolute.
  std::optional<std::string> rel = with_game_folder("file://{game}/a.json", "games/demo");
  ASSERT_TRUE(rel);
  EXPECT_EQ(rel->rfind("file:///", 0), 0u) << *rel;
  EXPECT_NE(rel->find("/games/demo/a.json"), std::string::npos) << *rel;
}

// Icons and pictures named by a catalogue from the internet never reach the player's machine or
// network; configured addresses, catalogues the configuration places there, and local
// catalogues keep working.
TEST(CatalogueAddress, RemoteCataloguesCannotNameTheLocalNetwork) {
  set_log_echo(false);
  HeadlessHost host;
  FakeHttp http;
  host.platform().http_service = &http;
  http.respond_ok("http://", "picture");
  http.respond_ok("https://", "picture");
  struct Case {
    const char* address;
    const char* catalogue;
    bool fetched;
  };
  const Case cases[] = {
      {"https://img.example/a.png", kWeb, true},
      {"http://127.0.0.1:8080/a.png", kWeb, false},
      {"http://localhost/a.png", kWeb, false},
      {"http://10.0.0.8/a.png", kWeb, false},
      {"http://192.168.1.1/admin", kWeb, false},
      {"http://172.20.0.1/a.png", kWeb, false},
      {"http://169.254.169.254/latest/meta-data/", kWeb, false},
      {"http://[::1]/a.png", kWeb, false},
      {"http://[fd00::5]/a.png", kWeb, false},
      {"http://0x7f000001/a.png", kWeb, false},
      // A catalogue the configuration puts on the local network names what it likes, and a
      // local catalogue its web pictures.
      {"http://127.0.0.1:8080/a.png", "http://127.0.0.1:8080/popup.json", true},
      {"http://192.168.1.20/a.png", "http://192.168.1.20/popup.json", true},
      {"http://127.0.0.1:8080/a.png", kLocal, true},
      {"https://img.example/a.png", kLocal, true},
  };
  for (const Case& c : cases) {
    const size_t before = http.request_count();
    std::optional<std::optional<std::string>> got;
    promo::fetch_listed(host.scene(), c.address, c.catalogue, 1024,
                        [&](std::optional<std::string> body) { got = body; });
    for (int i = 0; i < 3 && !got; ++i) http.pump();
    ASSERT_TRUE(got.has_value()) << c.address;
    EXPECT_EQ(got->has_value(), c.fetched) << c.address << " named by " << c.catalogue;
    EXPECT_EQ(http.request_count() > before && got->has_value(), c.fetched) << c.address;
  }
  // A remote-supplied address given to fetch is checked the same way; a configured one is not.
  std::optional<std::optional<std::string>> remote, configured;
  promo::fetch(host.scene(), "http://127.0.0.1/a.png", false, 1024, [&](std::optional<std::string> b) { remote = b; });
  promo::fetch(host.scene(), "http://127.0.0.1/a.png", true, 1024,
               [&](std::optional<std::string> b) { configured = b; });
  for (int i = 0; i < 3 && !(remote && configured); ++i) http.pump();
  ASSERT_TRUE(remote && configured);
  EXPECT_FALSE(remote->has_value());
  EXPECT_TRUE(configured->has_value());
  set_log_echo(true);
}

}  // namespace
}  // namespace lk::test
