/*
 * Runs the pop-up in a headless scene against a fake HTTP service and checks which addresses it
 * asks for, which slots get an icon and a badge, when popup_loaded turns true and what a click
 * opens. A test lays down its HTTP rules, boot() builds and starts the scene, and settle() gives
 * the catalogue and icon requests time to finish. Results are read from Global's class members,
 * the scene nodes and the request list. A second run within one test first has to reset the class
 * state, restart the host and attach the scene's clock again.
 */
#include <gtest/gtest.h>

#include "game/core/Global.h"
#include "game/promo/Android_Game_Popup.h"
#include "game/register.h"
#include "game/rooms/Property.h"
#include "host/backend/headless/headless.h"
#include "host/io/fake_http.h"
#include "host/log.h"
#include "host/scene/registry.h"
#include "host/services/remote_picture.h"
#include "png_header.h"
#include "tests/game/promo/popup_fixture.h"

namespace lk::test {
namespace {

// Has to equal, character for character, the address that results from the base, "SID" and "KEY"
// set in build_popup_scene, because whole request addresses are compared.
const char* kSheet = "https://sheets.example/v4/spreadsheets/SID?includeGridData=true&key=KEY";
const char* kGd = "https://gd.example/M7T_Popup.json";
const char* kPortal = "https://portal.example/M7T_Popup.json";

// Record 3, for instance, is named "Game3", is of type Android because 3 is odd, and points at g3
// and i3.png. first_name goes to record 0 alone, the place where "Stop" is looked for.
std::string games_json(int n, const std::string& first_name = "Game1") {
  std::string s = "[";
  for (int i = 0; i < n; ++i) {
    if (i) s += ",";
    s += R"({"No":")" + std::to_string(i) + R"(","Name":")" + (i == 0 ? first_name : "Game" + std::to_string(i)) +
         R"(","Play_Type":")" + (i % 2 ? "Android" : "Web") + R"(","Gameurl":"https://games.example/g)" +
         std::to_string(i) + R"(","IconUrl":"https://img.example/i)" + std::to_string(i) + R"(.png"})";
  }
  return s + "]";
}

class PopupCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    register_game_classes();
    Registry::instance().reset_class_state();
    clear_log();
    set_log_echo(false);
    http.use_clock(&host.scene().clock());
    host.platform().http_service = &http;
    // Added once and relied on by later runs too, whereas the clock is attached again after each
    // host.restart().
    host.add_frame_hook([this] { http.pump(); });
    for (int i = 0; i < 20; ++i) http.respond_ok("https://img.example/i" + std::to_string(i) + ".png", png(64, 64));
  }
  void TearDown() override { set_log_echo(true); }

  // Sets pop and global anew, since both point into the scene just built. The HTTP rules have to
  // be in place before this call.
  void boot() {
    pop = &test::build_popup_scene(host, global);
    host.start();
    host.step(3);
  }
  // Scene time, long enough for a request that never answers to time out and for the sources after
  // it to be tried.
  void settle() { host.step_seconds(40); }

  HeadlessHost host;
  FakeHttp http;
  Global* global = nullptr;
  Android_Game_Popup* pop = nullptr;
};

// The third and fourth sources share the portal address, so kPortal is expected twice. The three
// addresses fail differently: an error status, silence until the timeout, and a missing page.
TEST_F(PopupCatalogue, EverySourceFailingTriesOneTwoThreeAndFourOnceEach) {
  http.respond_status(kSheet, 500, "<html>error</html>");
  http.hang(kGd);
  http.respond_status(kPortal, 404, "<html>not found</html>");
  boot();
  settle();
  const auto& urls = http.requested_urls();
  ASSERT_EQ(urls.size(), 4u);
  EXPECT_EQ(urls[0], kSheet);
  EXPECT_EQ(urls[1], kGd);
  EXPECT_EQ(urls[2], kPortal);
  EXPECT_EQ(urls[3], kPortal);
  EXPECT_FALSE(Global::popup_loaded);
  // The failures are logged with the address, never with its API key.
  EXPECT_TRUE(log_contains(
      "promo: https://sheets.example/v4/spreadsheets/SID?includeGridData=true&key=REMOVED: http error 500"));
  // The search is case-sensitive: the parameter name "key=" may appear, its value "KEY" may not.
  for (const LogLine& l : log_lines()) EXPECT_EQ(l.text.find("KEY"), std::string::npos) << l.text;
}

TEST_F(PopupCatalogue, HostileCataloguesEndQuietly) {
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"truncated", "[{\"Name\":\"a\","},
      {"object instead of array", R"({"data":[]})"},
      {"wrong member types", R"([{"Name":5,"IconUrl":["x"],"Gameurl":null},7,"text",null,[],{}])"},
      {"deep nesting", std::string(5000, '[') + std::string(5000, ']')},
      {"huge body", std::string(3u << 20, ' ')},
      {"empty array", "[]"},
      {"too few records", games_json(3)},
      {"javascript link", R"J([{},{"Name":"x","IconUrl":"javascript:alert(1)"},{"IconUrl":"file:///etc/passwd"}])J"},
  };
  // Both JSON sources serve the same body, so moving on from one never reaches a good catalogue.
  // clear_rules() drops the icon answers as well, hence they are laid down again in each round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Registry::instance().reset_class_state();
    host.restart();
    http.clear_rules();
    for (int i = 0; i < 20; ++i) http.respond_ok("https://img.example/i" + std::to_string(i) + ".png", png(64, 64));
    http.use_clock(&host.scene().clock());
    http.respond_status(kSheet, 404);
    http.respond_ok(kGd, c.body);
    http.respond_ok(kPortal, c.body);
    boot();
    settle();
    EXPECT_FALSE(Global::popup_loaded);
    for (const std::string& u : http.requested_urls()) EXPECT_EQ(u.rfind("https://", 0), 0u) << u;
  }
}

TEST_F(PopupCatalogue, OnlyTheFifthIconDecodedLoadsThePopupAndOversizedIconsDoNotCount) {
  http.respond_status(kSheet, 404);
  http.respond_ok(kGd, games_json(6));
  http.respond_ok("https://img.example/i5.png", png(4096, 4096));
  boot();
  settle();
  EXPECT_FALSE(Global::popup_loaded) << "an icon over the cap never decodes";
  EXPECT_EQ(global->game_type[0], "Game1");

  // The rules for the sheet and the catalogue stay from the first run; only the two icon answers
  // below change.
  Registry::instance().reset_class_state();
  host.restart();
  http.use_clock(&host.scene().clock());
  http.respond_ok("https://img.example/i5.png", png(64, 64));
  // Record 2 would show play_web, being even. With its icon broken it must show neither badge, yet
  // popup_loaded still turns true because icon 5 decodes.
  http.respond_ok("https://img.example/i2.png", "not a picture");
  boot();
  settle();
  EXPECT_TRUE(Global::popup_loaded) << "a failed icon leaves its slot empty and the loop goes on";
  EXPECT_TRUE(host.node("Game_Popup/Scroll View/Viewport/Content/game1/playstore").active_self());
  EXPECT_TRUE(host.node("Game_Popup/Scroll View/Viewport/Content/game4/play_web").active_self());
  EXPECT_FALSE(host.node("Game_Popup/Scroll View/Viewport/Content/game2/play_web").active_self());
  EXPECT_FALSE(host.node("Game_Popup/Scroll View/Viewport/Content/game2/playstore").active_self());
}

// The other five records are good, so the word in record 0 is the only reason for the panel to go
// inactive.
TEST_F(PopupCatalogue, StopInTheFirstRecordSwitchesThePopupOff) {
  http.respond_status(kSheet, 404);
  http.respond_ok(kGd, games_json(6, "Stop"));
  boot();
  settle();
  EXPECT_FALSE(Global::popup_loaded);
  EXPECT_FALSE(host.node("Game_Popup").active_self());
}

TEST_F(PopupCatalogue, OnlyTheCentredSlotOpensAndOnlyWebLinks) {
  http.respond_status(kSheet, 404);
  std::string body = games_json(6);
  // 24 is the length of the address being replaced, so the JSON string's closing quote stays where
  // it is and the body still parses.
  body.replace(body.find("https://games.example/g3"), 24, "javascript:alert(1)//'x");
  http.respond_ok(kGd, body);
  boot();
  settle();
  auto slot = [&](int i) { return host.find("Game_Popup/Scroll View/Viewport/Content/game" + std::to_string(i)); };
  Global::popup_current_level = 2;  // the centred slot is game3
  pop->ItemClicked(slot(2));
  pop->ItemClicked(slot(4));
  EXPECT_TRUE(host.platform().opened_urls.empty());
  pop->ItemClicked(slot(3));
  EXPECT_TRUE(host.platform().opened_urls.empty()) << "a javascript: link is refused";
  // With the centre moved to game2, the slot refused above now opens, which shows that its
  // position and not its link was the reason.
  Global::popup_current_level = 1;
  pop->ItemClicked(slot(2));
  ASSERT_EQ(host.platform().opened_urls.size(), 1u);
  EXPECT_EQ(host.platform().opened_urls[0], "https://games.example/g2");
}

// The web build's decoder answers frames later: an icon counts only once its answer came, the
// next icon is fetched only then, and a failed decode leaves its slot empty while the loop goes on.
TEST_F(PopupCatalogue, IconsDecodedFramesLaterCountOnlyOnceDecoded) {
  // A failed ASSERT leaves the test body early; the destructor still removes the decoder, which
  // refers to this test's local variables.
  struct Reset {
    ~Reset() { set_async_picture_decoder(nullptr); }
  } reset;
  std::vector<std::pair<std::string, PictureDecoded>> queue;
  bool answering = false;
  uint32_t next_texture = 100;
  set_async_picture_decoder(
      [&](std::string bytes, PictureDecoded done) { queue.emplace_back(std::move(bytes), std::move(done)); });
  // The queue is moved out before answering, because an answer may lead to the next decode
  // request, which would append to the vector being walked. Only icon 2 is longer than the plain
  // picture, so only it gets texture 0, the failure answer.
  host.add_frame_hook([&] {
    if (!answering) return;
    auto answers = std::move(queue);
    queue.clear();
    for (auto& [bytes, done] : answers)
      bytes.size() > png(64, 64).size() ? done(0, 0, 0) : done(next_texture++, 64, 64);
  });
  http.respond_status(kSheet, 404);
  http.respond_ok(kGd, games_json(6));
  http.respond_ok("https://img.example/i2.png", png(64, 64) + "broken pixel data");
  boot();
  settle();
  EXPECT_EQ(queue.size(), 1u) << "the next icon waits for this one's answer";
  EXPECT_FALSE(Global::popup_loaded);
  EXPECT_EQ(host.scene().resources().picture("popup_icon_1"), nullptr);
  EXPECT_FALSE(host.node("Game_Popup/Scroll View/Viewport/Content/game1/playstore").active_self());

  answering = true;
  settle();
  EXPECT_TRUE(Global::popup_loaded);
  const PictureInfo* icon = host.scene().resources().picture("popup_icon_1");
  ASSERT_NE(icon, nullptr);
  // 100 is the first number handed out, so icon 1 was the first to be answered with success.
  EXPECT_EQ(icon->texture, 100u);
  const Sprite* sprite = host.node("Game_Popup/Scroll View/Viewport/Content/game1/game_icon").sprite();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->picture, "popup_icon_1");
  EXPECT_TRUE(host.node("Game_Popup/Scroll View/Viewport/Content/game1/playstore").active_self());
  EXPECT_EQ(host.scene().resources().picture("popup_icon_2"), nullptr);
  EXPECT_FALSE(host.node("Game_Popup/Scroll View/Viewport/Content/game2/play_web").active_self());
  EXPECT_TRUE(host.node("Game_Popup/Scroll View/Viewport/Content/game4/play_web").active_self());
}

}  // namespace
}  // namespace lk::test
