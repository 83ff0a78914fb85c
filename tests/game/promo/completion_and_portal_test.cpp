/*
 * Drives the completion screen and the web portal's ad routing in a headless host, with scripted
 * HTTP replies and a page bridge that records calls. The shared fixture pumps the HTTP service
 * from a frame hook, so requests move on as a test steps the host. A test builds its scene in
 * `boot`, steps time, then reads nodes, opened addresses, log lines and recorded page calls. Class
 * state, log and recorded calls outlive a scene, so a test that runs several scenes resets them,
 * restarts the host and hands the new clock to the HTTP service before it boots again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "game/core/Global.h"
#include "game/promo/GameComplete.h"
#include "game/register.h"
#include "host/backend/headless/headless.h"
#include "host/io/fake_http.h"
#include "host/log.h"
#include "host/scene/registry.h"
#include "host/services/page_bridge.h"
#include "host/time/delayed.h"
#include "png_header.h"
#include "tests/game/promo/web_decoder.h"

namespace lk::test {
namespace {

// Compares the whole text of a log line, not a part of it. The routing tests rely on this:
// `run_gd_ad` must not be satisfied by `json_fail_run_gd_ad` or `apply_run_gd_ad`, which stand for
// other branches.
bool has_line(std::string_view text) {
  const auto& lines = log_lines();
  return std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == text; });
}

// Keeps the names of the page functions in call order and runs nothing. The list grows until a
// test clears it, so a count taken after a restart would include the previous case's calls.
class RecordingPage : public PageBridge {
 public:
  std::vector<std::string> calls;
  void call(const char* fn) override { calls.emplace_back(fn); }
  int count(std::string_view fn) const { return int(std::count(calls.begin(), calls.end(), fn)); }
};

class PromoScreens : public ::testing::Test {
 protected:
  explicit PromoScreens(PlatformId id) : host(id) {}
  void SetUp() override {
    register_game_classes();
    Registry::instance().reset_class_state();
    clear_log();
    set_log_echo(false);
    // Timeouts follow the scene's clock, so a hanging request ends after simulated seconds, not
    // real ones. After `host.restart()` the clock has to be given again, as the looping tests do.
    http.use_clock(&host.scene().clock());
    host.platform().http_service = &http;
    host.platform().page_bridge = &page;
    // Added once for the whole test; the loops that restart the host do not add it again.
    host.add_frame_hook([this] { http.pump(); });
  }
  void TearDown() override { set_log_echo(true); }

  // The scene owns the component, so `global` is good only until the next restart, and `boot` has
  // to set it anew.
  Global& add_global() {
    global = &host.scene().root().add<Global>();
    global->testing = false;
    return *global;
  }

  HeadlessHost host;
  FakeHttp http;
  RecordingPage page;
  Global* global = nullptr;
};

// ---- the completion screen -------------------------------------------------------------------

const char* kList = "https://dist.example/games.json";

class CompletionScreen : public PromoScreens {
 protected:
  CompletionScreen() : PromoScreens(PlatformId::Other) {}
  // Builds the screen inactive, starts the host, sets the score and only then activates it, so
  // whatever the screen does on activation already sees 730. Reply rules and `shipped` must be set
  // before this call, because the list and the icons are fetched during it.
  void boot() {
    add_global();
    SceneNode& root = host.scene().root();
    root.add_child("Menu");
    SceneNode& screen = root.add_child("GameComplete");
    screen.set_active(false);
    screen.add_child("Score").add_text();
    for (int i = 1; i <= 4; ++i) {
      SceneNode& b = screen.add_child("game" + std::to_string(i));
      // Buttons sit at x = -300, -100, 100 and 300. With colliders 150 wide that leaves gaps of
      // 50, so a tap at one button cannot land on its neighbour.
      b.local_position = {float(i) * 200 - 500, 0, 0};
      b.add_collider().size = {150, 150};
    }
    complete = &screen.add<GameComplete>();
    complete->games_list_url = kList;
    complete->portal_url = "https://portal.example/";
    // Not a web address on purpose: `fb_fun` is expected to open nothing with it.
    complete->social_url = "javascript:alert(1)";
    complete->shipped_icons = shipped;
    host.start();
    host.step(2);
    // Set to true first, so that finding it false afterwards shows that the screen ended the run.
    Global::resume = true;
    Global::Score = 730;
    screen.set_active(true);
    // Long enough for the list and its icons to arrive, yet shorter than the two seconds before
    // the pop-up is asked for, so that call is still waiting when the test looks.
    host.step_seconds(1);
  }
  std::string button(int i) { return "GameComplete/game" + std::to_string(i); }

  GameComplete* complete = nullptr;
  std::string shipped;  // GameComplete.shipped_icons
};

std::string list_of(int n) {
  std::string s = "[";
  for (int i = 0; i < n; ++i)
    s += std::string(i ? "," : "") + R"({"Gameurl":"https://games.example/c)" + std::to_string(i) +
         R"(","IconUrl":"https://img.example/c)" + std::to_string(i) + R"(.png"})";
  return s + "]";
}

TEST_F(CompletionScreen, ShowsScoreEndsTheRunAndFillsOnlyTheListedSlots) {
  for (int i = 0; i < 6; ++i) http.respond_ok("https://img.example/c" + std::to_string(i) + ".png", png(40, 40));
  // Stands over the rule the loop set for the same address, so c1 downloads well but holds no
  // picture.
  http.respond_ok("https://img.example/c1.png", "<html>not a picture</html>");
  http.respond_ok(kList, list_of(3));
  boot();
  EXPECT_EQ(host.node("GameComplete/Score").text()->text, "730");
  EXPECT_FALSE(Global::resume);
  EXPECT_FALSE(host.node("Menu").active_self());
  // The pop-up is asked for 2 s after the screen came up (and, not loaded, keeps asking).
  EXPECT_TRUE(is_invoking(global, &Global::popup_open));
  // Three records: icons for slots 1 and 3 (slot 2's icon is not a picture), none asked for slot 4.
  EXPECT_EQ(http.request_count("https://img.example/"), 3u);
  host.tap(button(2));
  host.tap(button(4));
  EXPECT_TRUE(host.platform().opened_urls.empty());
  host.tap(button(3));
  ASSERT_EQ(host.platform().opened_urls.size(), 1u);
  EXPECT_EQ(host.platform().opened_urls[0], "https://games.example/c2");
  complete->more_game();
  complete->fb_fun();  // not a web address: refused
  ASSERT_EQ(host.platform().opened_urls.size(), 2u);
  EXPECT_EQ(host.platform().opened_urls[1], "https://portal.example/");
}

// The web build: icons decode frames later in the browser, and each button gets its icon and
// its tap once its own icon has decoded; a picture the browser refuses leaves its button alone.
TEST_F(CompletionScreen, WithTheWebBuildsDecoderTheButtonsGetIconsAndTaps) {
  // Has to exist before `boot`, since the icons are fetched and decoded while that runs.
  WebDecoder decoder(host);
  for (int i = 0; i < 6; ++i) http.respond_ok("https://img.example/c" + std::to_string(i) + ".png", png(40, 40));
  // Starts with the same bytes as the good icons, so the refusal has to come from the decoder and
  // not from a look at the start of the file.
  http.respond_ok("https://img.example/c1.png", png(40, 40) + "broken pixel data");
  http.respond_ok(kList, list_of(5));
  boot();
  // Nothing may still be decoding here; otherwise an icon missing below could simply be late, not
  // refused.
  EXPECT_EQ(decoder.pending(), 0u);
  for (int i : {1, 3, 4}) {
    const Sprite* icon = host.node(button(i)).sprite();
    ASSERT_NE(icon, nullptr) << button(i);
    EXPECT_EQ(icon->picture, "complete_icon_" + std::to_string(i)) << button(i);
  }
  EXPECT_EQ(host.scene().resources().picture("complete_icon_2"), nullptr);
  host.tap(button(2));
  EXPECT_TRUE(host.platform().opened_urls.empty()) << "the refused icon's button does nothing";
  host.tap(button(4));
  ASSERT_EQ(host.platform().opened_urls.size(), 1u);
  EXPECT_EQ(host.platform().opened_urls[0], "https://games.example/c3");
  // Five records were served, but the fifth has no button and its icon must not be requested.
  EXPECT_EQ(http.request_count("https://img.example/"), 4u) << "four buttons, four icons";
}

// Offline: the list names games whose icons ship with the game. Those buttons show the shipped
// icon at once, without a download; a game without a shipped icon (or whose shipped file does not
// decode) still asks the network for its own.
TEST_F(CompletionScreen, ShippedIconsFillTheButtonsWithoutTheNetwork) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("lk_shipped_icons_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "c0.png", std::ios::binary) << png(40, 40);
  // Present but undecodable, which must lead to a download just as a missing file does. Nothing is
  // written for c1, so the folder covers all three cases: good, broken and absent.
  std::ofstream(dir / "c2.png", std::ios::binary) << "not a picture";
  std::ofstream(dir / "c3.png", std::ios::binary) << png(40, 40);
  http.hang("https://img.example/");  // offline: no icon ever arrives
  http.respond_ok(kList, list_of(4));
  // The one icon address that answers while the others hang.
  http.respond_ok("https://img.example/c2.png", png(40, 40));
  shipped = "file://" + dir.string();
  boot();
  EXPECT_EQ(host.node(button(1)).sprite()->picture, "complete_icon_1");
  EXPECT_EQ(host.node(button(4)).sprite()->picture, "complete_icon_4");
  EXPECT_EQ(http.request_count("https://img.example/c0.png"), 0u) << "a shipped icon is not downloaded";
  // Button 3 is checked after this wait, so the stalled download for button 2 must not keep a
  // later icon from loading.
  host.step_seconds(20);  // c1 has no shipped icon: its download times out
  EXPECT_EQ(host.node(button(3)).sprite()->picture, "complete_icon_3") << "downloaded: its shipped file is broken";
  // The two requests are c1, which has no shipped file, and c2, whose file is broken; c0 and c3
  // cost none.
  EXPECT_EQ(http.request_count("https://img.example/"), 2u);
  host.tap(button(1));
  ASSERT_EQ(host.platform().opened_urls.size(), 1u);
  EXPECT_EQ(host.platform().opened_urls[0], "https://games.example/c0");
  fs::remove_all(dir);
}

// The bodies are an empty array, an object where an array is due, JSON cut off in the middle,
// three mebibytes of opening brackets (3 << 20 = 3145728) and a well-formed record whose game link
// is not a web address. After each, a tap on button 1 must open nothing.
TEST_F(CompletionScreen, BadListsLeaveTheButtonsAlone) {
  const std::string cases[] = {"[]", "{\"data\":[]}", "[{\"Gameurl\":", std::string(3u << 20, '['),
                               R"J([{"Gameurl":"javascript:alert(1)","IconUrl":"https://img.example/c0.png"}])J"};
  for (const std::string& body : cases) {
    // Cut to 40 characters so that a failure does not print the huge body.
    SCOPED_TRACE(body.substr(0, 40));
    Registry::instance().reset_class_state();
    host.restart();
    http.clear_rules();
    http.use_clock(&host.scene().clock());
    http.respond_ok("https://img.example/c0.png", png(40, 40));
    http.respond_ok(kList, body);
    boot();
    host.tap(button(1));
    EXPECT_TRUE(host.platform().opened_urls.empty());
  }
  Registry::instance().reset_class_state();
  host.restart();
  http.clear_rules();
  http.use_clock(&host.scene().clock());
  // The body is a valid list, so only the status can be the reason to reject it.
  http.respond_status(kList, 404, R"([{"Gameurl":"https://games.example/c0","IconUrl":"https://img.example/c0.png"}])");
  // Compared as a difference, because the cases above may have requested the same icon.
  const size_t icons_before = http.request_count("https://img.example/");
  boot();
  EXPECT_EQ(http.request_count("https://img.example/"), icons_before) << "a 404 body is not a list";
}

// ---- web portal routing ----------------------------------------------------------------------

const char* kController = "https://dist.example/Ad_Controller.json";
const char* kPortalController = "https://portal.example/Ad_Controller.json";

class PortalRouting : public PromoScreens {
 protected:
  PortalRouting() : PromoScreens(PlatformId::WebPage) {}
  // Composes the controller text, with `others` naming the list to use for unlisted domains, and
  // starts the scene without serving it. Tests add the reply rule afterwards, since `controller`
  // is filled only here. `both.example` stands in two lists to show that gd is tried before cpm.
  void boot(const std::string& others = "a4g_websites") {
    controller = R"([{"gd_websites":"gd.example,both.example","cpm_websites":"both.example,cpm.example",)"
                 R"("a4g_websites":"a4g.example","adinplay_websites":"aip.example","others_ad":")" +
                 others + R"("}])";
    Global& g = add_global();
    g.ad_controller_url = kController;
    g.ad_controller_portal_url = kPortalController;
    host.start();
    host.step(3);
  }
  std::string controller;
};

// For each case `line` is the exact log line and `call` the page function. Only the gd route
// waits: for `both.example` the count is 0 right after `play_web_ad` and 1 after 10.5 s, while the
// other networks are called at once.
TEST_F(PortalRouting, EachDomainGetsItsNetwork) {
  struct Case {
    std::string domain, others, line, call;
    bool after_ten_seconds;
  } cases[] = {
      {"both.example", "a4g_websites", "run_gd_ad", "gd_ad_fun", true},
      {"cpm.example", "a4g_websites", "run_cpm", "cpm_ad_fun", false},
      {"a4g.example", "a4g_websites", "run_a4g_ad", "a4g_ad_fun", false},
      {"a4g", "a4g_websites", "run_a4g_ad", "a4g_ad_fun", false},  // a substring of a listed domain
      {"aip.example", "a4g_websites", "run_adinplay_ad", "adinplay_ad_fun", false},
      {"", "cpm_websites", "other_run_cpm", "cpm_ad_fun", false},  // an empty domain matches no list
      {"elsewhere.example", "adinplay_websites", "other_run_adinplay_ad", "adinplay_ad_fun", false},
      {"elsewhere.example", "a4g_websites", "other_run_a4g_ad", "a4g_ad_fun", false},
      {"elsewhere.example", "no such list", "other_run_error_a4g_ad", "a4g_ad_fun", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.domain + " / " + c.others);
    Registry::instance().reset_class_state();
    host.restart();
    http.clear_rules();
    http.use_clock(&host.scene().clock());
    page.calls.clear();
    clear_log();
    global = nullptr;
    boot(c.others);
    http.respond_ok(kController, controller);
    host.step(3);
    // Without the loaded file every case would take the fallback branch, and the failures below
    // would point at the wrong cause.
    ASSERT_TRUE(Global::ad_json);
    global->page_call(c.domain);
    global->play_web_ad();
    EXPECT_TRUE(has_line(c.line));
    EXPECT_EQ(page.count(c.call), c.after_ten_seconds ? 0 : 1);
    host.step_seconds(10.5f);
    EXPECT_EQ(page.count(c.call), 1);
    int ads = 0;
    for (const char* fn : {"gd_ad_fun", "cpm_ad_fun", "a4g_ad_fun", "adinplay_ad_fun"}) ads += page.count(fn);
    // The sum over all four networks shows that no second one was called beside the expected one.
    EXPECT_EQ(ads, 1);
  }
}

TEST_F(PortalRouting, ControllerFileFallbacksAndTheGdChainRunsOnce) {
  // Both locations fail: every ad falls back to "gd" after 10 s.
  http.respond_status(kController, 404, "[{\"gd_websites\":\"x\"}]");
  http.hang(kPortalController);
  boot();
  // Enough simulated time for the hanging second location to time out. Each location then accounts
  // for one `not_load_json` line and one request.
  host.step_seconds(20);
  EXPECT_EQ(http.request_count(kController), 1u);
  EXPECT_EQ(http.request_count(kPortalController), 1u);
  EXPECT_FALSE(Global::ad_json);
  EXPECT_EQ(
      std::count_if(log_lines().begin(), log_lines().end(), [](const LogLine& l) { return l.text == "not_load_json"; }),
      2);
  global->play_web_ad();
  EXPECT_TRUE(has_line("json_fail_run_gd_ad"));
  host.step_seconds(10.5f);
  EXPECT_EQ(page.count("gd_ad_fun"), 1);

  // The first location fails, the portal's copy routes; a "gd" fallback repeats every 300 s,
  // once however often play starts.
  Registry::instance().reset_class_state();
  host.restart();
  http.clear_rules();
  http.use_clock(&host.scene().clock());
  page.calls.clear();
  clear_log();
  http.respond_status(kController, 500);
  boot("gd_websites");
  http.respond_ok(kPortalController, controller);
  // Named before any frame that could deliver the portal's copy, so the route has to be applied
  // once the file arrives.
  global->page_call("gd.example");
  host.step(5);
  EXPECT_TRUE(Global::ad_json);
  EXPECT_TRUE(has_line("json_loaded"));
  EXPECT_TRUE(has_line("apply_run_gd_ad"));
  global->page_call("elsewhere.example");
  // Three starts must share one chain. The first call comes at about 10 s, so 21 s shows one; 300
  // s more reaches 321 s, past the repeat at about 310 s, and shows two. Separate chains would
  // have given three calls already at the first check.
  for (int i = 0; i < 3; ++i) global->play_web_ad();
  host.step_seconds(21);
  EXPECT_EQ(page.count("gd_ad_fun"), 1);
  host.step_seconds(300);
  EXPECT_EQ(page.count("gd_ad_fun"), 2);
}

TEST_F(PortalRouting, PageCallDomainIsBoundedAndCleaned) {
  boot();
  // 1020 characters go in. The newline and the control character must be dropped, not replaced, so
  // the stored name begins with `evil[error] forged`, and the rest is cut to at most 253.
  global->page_call(std::string("evil\n[error] forged\x01") + std::string(1000, 'a'));
  EXPECT_EQ(Global::website_name.find('\n'), std::string::npos);
  EXPECT_EQ(Global::website_name.find('\x01'), std::string::npos);
  EXPECT_LE(Global::website_name.size(), 253u);
  EXPECT_EQ(Global::website_name.rfind("evil[error] forged", 0), 0u);
}

}  // namespace
}  // namespace lk::test
