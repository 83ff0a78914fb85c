#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "game/core/Global.h"
#include "game/core/Title.h"
#include "game/promo/catalog.h"
#include "game/register.h"
#include "game/tools/game_host.h"
#include "host/backend/headless/headless.h"
#include "host/io/fake_http.h"
#include "host/log.h"
#include "host/scene/loader.h"
#include "host/scene/registry.h"
#include "tests/game/shipped_game.h"

namespace lk::test {
namespace {

const char* kContent = "Game_Popup/Scroll View/Viewport/Content";

// The shipped game offline: its pop-up and house ads read the catalogues and icons shipped in
// its own folder (file addresses only, read from disk by the fake HTTP service); the pop-up
// slides in over the title and opens only the centred game's web address.
TEST(ShippedCatalogue, FillsThePopupFromTheGameFolderAndSlidesInOverTheTitle) {
  register_game_classes();
  Registry::instance().reset_class_state();
  clear_log();
  const ScopedLogEcho quiet(false);
  HeadlessHost host;
  FakeHttp http;
  http.use_clock(&host.scene().clock());
  host.platform().http_service = &http;
  host.add_frame_hook([&] { http.pump(); });
  const std::string game = shipped_game_dir();
  LoadOptions lo;
  lo.game_dir = game;
  const LoadResult r = load_scene(host.scene(), game + "/scene.json", lo);
  ASSERT_TRUE(r.ok) << r.error_text();
  host.start();
  host.step_seconds(3);

  EXPECT_TRUE(Global::popup_loaded);
  if (!Global::popup_loaded)
    for (const LogLine& l : log_lines()) ADD_FAILURE() << l.text;
  EXPECT_NEAR(host.node("Game_Popup").local_position.y, 0, 0.5f);
  EXPECT_FALSE(host.node("Title").active_self());
  for (int i = 1; i <= 5; ++i) {
    const std::string slot = std::string(kContent) + "/game" + std::to_string(i);
    const Sprite* icon = host.node(slot + "/game_icon").sprite();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->picture, "popup_icon_" + std::to_string(i));
    EXPECT_NE(host.scene().resources().picture(icon->picture), nullptr) << slot;
    // Odd records are store games, even ones web games.
    EXPECT_EQ(host.node(slot + "/playstore").active_self(), i % 2 == 1) << slot;
    EXPECT_EQ(host.node(slot + "/play_web").active_self(), i % 2 == 0) << slot;
  }
  for (const std::string& url : http.requested_urls()) {
    if (url.rfind("file://", 0) == 0) {
      EXPECT_NE(url.find("/games/demo/catalogue/"), std::string::npos) << url;
    }
  }
  size_t popup_files = 0;
  for (const std::string& url : http.requested_urls())
    popup_files += url.find("/catalogue/M7T_Popup.json") != std::string::npos;
  EXPECT_EQ(popup_files, 1u);
  // The house-ad document beside it: one interstitial row (whose two pictures decoded) and the banner rows.
  EXPECT_EQ(Global::my_ita_ad_arr.size(), 1u);
  EXPECT_EQ(Global::my_bta_ad_arr.size(), 5u);
  EXPECT_TRUE(Global::my_Ita_ads_loaded);
  EXPECT_EQ(host.node("Game_Popup/Game_Type").text()->text, "Fern Glasshouse");

  host.tap(std::string(kContent) + "/game2");
  host.step_seconds(0.5f);
  EXPECT_TRUE(host.platform().opened_urls.empty()) << "a slot off centre opens nothing";
  host.tap(std::string(kContent) + "/game3");
  host.step_seconds(0.5f);
  ASSERT_EQ(host.platform().opened_urls.size(), 1u);
  EXPECT_EQ(host.platform().opened_urls[0], "https://example.org/store/fern-glasshouse");

  host.tap("Game_Popup/close");
  host.step_seconds(0.5f);
  EXPECT_TRUE(host.node("Title").active_self());
  EXPECT_FLOAT_EQ(host.node("Game_Popup").local_position.y, 800);
}

// Play pressed in the frame in which the pop-up's pending opening falls due: the pop-up covers
// the started game before the first room had its first frame. Closing it returns to the game,
// never to the title.
TEST(ShippedCatalogue, ClosingThePopupAfterPlayStartedNeverBringsTheTitleBack) {
  register_game_classes();
  Registry::instance().reset_class_state();
  clear_log();
  set_log_echo(false);
  HeadlessHost host;
  FakeHttp http;
  http.use_clock(&host.scene().clock());
  host.platform().http_service = &http;
  host.add_frame_hook([&] { http.pump(); });
  const std::string game = shipped_game_dir();
  LoadOptions lo;
  lo.game_dir = game;
  const LoadResult r = load_scene(host.scene(), game + "/scene.json", lo);
  ASSERT_TRUE(r.ok) << r.error_text();
  host.start();
  host.step_seconds(3);
  ASSERT_TRUE(Global::popup_loaded);
  host.tap("Game_Popup/close");
  host.step_seconds(0.5f);
  ASSERT_TRUE(host.node("Title").active_self());
  ASSERT_FALSE(Global::Bg_Entered);

  Global* g = host.scene().root_behaviour<Global>();
  ASSERT_NE(g, nullptr);
  host.node("Title").get<Title>()->play_fun();
  g->popup_open();
  host.step_seconds(0.6f);
  EXPECT_FALSE(host.node("Title").active_self());
  host.tap("Game_Popup/close");
  host.step_seconds(0.5f);
  EXPECT_FALSE(host.node("Title").active_self()) << "the title came back over a started game";
  EXPECT_TRUE(host.node("Bg1").active_self());
  EXPECT_TRUE(host.node("inventory").active_self());
  EXPECT_TRUE(Global::Bg_Entered);
  set_log_echo(true);
}

// The ad controller files shipped with the games: the fallback for unlisted portal domains must
// name one of the four lists, or every such domain takes the error route.
TEST(ShippedCatalogue, AdControllerFallbackNamesAList) {
  for (const char* name : {"demo", "lantern"}) {
    SCOPED_TRACE(name);
    std::ifstream f(std::string(LATCHKEY_TEST_DIR) + "/../games/" + name + "/catalogue/ad_controller.json");
    ASSERT_TRUE(f);
    std::stringstream text;
    text << f.rdbuf();
    const auto names = promo::read_web_names(text.str());
    ASSERT_TRUE(names && !names->empty());
    const std::string& others = names->front().others_ad;
    int lists = 0;
    for (const char* list : {"gd_websites", "cpm_websites", "a4g_websites", "adinplay_websites"})
      lists += others.find(list) != std::string::npos;
    EXPECT_GE(lists, 1) << "others_ad is \"" << others << "\"";
  }
}

// Android start-up: the pop-up slides in over the title and hides it before the house ad asks
// for the first interstitial. That interstitial still comes while the pop-up is open.
TEST(ShippedCatalogue, FirstInterstitialComesWhileThePopupCoversTheTitle) {
  const ScopedLogEcho quiet(false);
  GameHostOptions o;
  o.platform = PlatformId::Android;
  GameHost game(shipped_game_dir(), o);
  ASSERT_EQ(game.start(), "");
  game.wait(8);
  ASSERT_NEAR(game.find("Game_Popup")->local_position.y, 0, 0.5f);
  ASSERT_FALSE(game.find("Title")->active_self());
  ASSERT_TRUE(Global::my_Ita_ads_loaded) << "the house ad has asked for the first interstitial";
  EXPECT_TRUE(game.ads().showing() == "Interstitial_Android" || game.shown("My_Ads/My_Ita"));
}

}  // namespace
}  // namespace lk::test
