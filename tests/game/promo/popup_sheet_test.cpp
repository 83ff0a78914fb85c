// The promoted-games pop-up fed from the catalogue spreadsheet document: the sheet choice, the
// mode cell that hands over to the JSON sources, and documents that are broken in every way a
// remote answer can be. Each case either fills the slots, moves on to the next source or shows
// nothing; none may crash or read out of range.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/core/Global.h"
#include "game/promo/Android_Game_Popup.h"
#include "game/register.h"
#include "game/rooms/Property.h"
#include "host/backend/headless/headless.h"
#include "host/io/fake_http.h"
#include "host/log.h"
#include "host/scene/registry.h"
#include "png_header.h"
#include "tests/game/promo/popup_fixture.h"

namespace lk::test {
namespace {

using nlohmann::json;

// The first three follow from the values build_popup_scene sets, whereas kCustom reaches the
// pop-up only through cell 6 of the sheet's first row.
const char* kSheet = "https://sheets.example/v4/spreadsheets/SID?includeGridData=true&key=KEY";
const char* kGd = "https://gd.example/M7T_Popup.json";
const char* kPortal = "https://portal.example/M7T_Popup.json";
const char* kCustom = "https://custom.example/list.json";

std::string icon_url(int i) { return "https://img.example/i" + std::to_string(i) + ".png"; }

// Links here end in j0, j1 and so on while the sheet's rows use s1, s2, which keeps the two
// origins apart. Each record is a web game, and record 0 alone takes first_name.
std::string games_json(int n, const std::string& first_name = "Game0") {
  json arr = json::array();
  for (int i = 0; i < n; ++i)
    arr.push_back({{"Name", i == 0 ? first_name : "Game" + std::to_string(i)},
                   {"Play_Type", "Web"},
                   {"Gameurl", "https://games.example/j" + std::to_string(i)},
                   {"IconUrl", icon_url(i)}});
  return arr.dump();
}

// A cell as the document holds it: the value under its kind ("stringValue", "numberValue", ...).
json cell(const json& v) {
  // Anything that is neither a string nor a bool is filed as a number, so pass only these three
  // kinds. cell(42) gives {"userEnteredValue":{"numberValue":42}}.
  const char* kind = v.is_string() ? "stringValue" : v.is_boolean() ? "boolValue" : "numberValue";
  return {{"userEnteredValue", {{kind, v}}}};
}

json row(const std::vector<json>& values) {
  // Starting from an explicit array matters for a row without values: a default json is null, and
  // "values" would then be null instead of [].
  json cells = json::array();
  for (const json& v : values) cells.push_back(cell(v));
  return {{"values", cells}};
}

// Row 0 holds the mode (cell 1) and the custom address (cell 6); rows 1...5 are the games:
// play type, account, name, -, link, icon.
std::vector<json> game_rows(const std::string& mode = "GoogleJson", const std::string& custom = kCustom,
                            const std::string& name_prefix = "Name ") {
  // The custom address is the seventh value, index 6, hence the four blanks after the mode. Row 3,
  // for instance, holds Android, acc, "Name 3", a blank, the link s3 and icon i3.
  std::vector<json> rows{row({"head", mode, "", "", "", "", custom})};
  for (int i = 1; i <= 5; ++i)
    rows.push_back(row({i % 2 ? "Android" : "Web", "acc", name_prefix + std::to_string(i), "",
                        "https://games.example/s" + std::to_string(i), icon_url(i)}));
  return rows;
}

// The extra pair of braces makes "data" an array with one object in it, which in turn holds
// "rowData" as an array of rows.
json sheet(const std::string& title, const std::vector<json>& rows) {
  return {{"properties", {{"title", title}}}, {"data", {{{"rowData", rows}}}}};
}

std::string doc(const std::vector<json>& sheets) { return json{{"sheets", sheets}}.dump(); }

// Each test, or each case of a table, is one program run: fresh() puts back working defaults, the
// test overrides what it is about, boot() plays the run to its end, and the helpers below read the
// outcome.
class PopupSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    register_game_classes();
    set_log_echo(false);
    host.platform().http_service = &http;
    // Added once, ahead of the host.restart() in fresh(), and relied on in the runs after it.
    host.add_frame_hook([this] { http.pump(); });
    fresh();
  }
  void TearDown() override { set_log_echo(true); }

  // A fresh program run: class state, scene and HTTP rules all start over.
  void fresh() {
    // Everything a case changes itself, such as app_id, web_package or an HTTP rule, has to be set
    // after this call, or it is overwritten or lost here.
    Registry::instance().reset_class_state();
    clear_log();
    host.restart();
    http.clear_rules();
    // clear_rules() leaves the list of requested addresses alone, so its present length marks
    // where this run begins.
    first_request = http.requested_urls().size();
    http.use_clock(&host.scene().clock());
    // Contains "M7T", which selects account 0, so a sheet with "M7T" in its title fits by default.
    host.platform().app_id = "com.maker.M7T.escape";
    for (int i = 0; i < 20; ++i) http.respond_ok(icon_url(i), png(64, 64));
    // All fallback sources work by default. A case that moves on therefore ends with full slots,
    // and the list of requests tells which source filled them.
    http.respond_ok(kGd, games_json(6));
    http.respond_ok(kPortal, games_json(6));
    http.respond_ok(kCustom, games_json(6));
  }

  // Builds the scene anew, so pop, global and the slot nodes may be used only after it, and not
  // across a later fresh().
  void boot() {
    pop = &test::build_popup_scene(host, global);
    host.start();
    host.step(3);
    host.step_seconds(40);  // longer than the request timeout
  }

  SceneNode* slot(int i) { return host.find("Game_Popup/Scroll View/Viewport/Content/game" + std::to_string(i)); }
  // Works for the slots the fixture builds, game0 to game5; there is no null check for others. It
  // also fails the test by itself when an icon and a badge disagree, so reading a slot is a check
  // too.
  bool filled(int i) {
    SceneNode* s = slot(i);
    const Sprite* sp = s->find_child("game_icon")->sprite();
    const bool badge = s->find_child("playstore")->active_self() || s->find_child("play_web")->active_self();
    EXPECT_EQ(badge, sp != nullptr) << "slot " << i << ": icon and badge go together";
    return badge;
  }
  // Character i - 1 stands for slot i: "10111" means that only slot 2 is empty. Slot 0 is left out
  // because it takes no game.
  std::string filled_slots() {
    std::string out;
    for (int i = 1; i <= 5; ++i) out += filled(i) ? '1' : '0';
    return out;
  }
  // Addresses requested in this run (the fake keeps those of earlier runs).
  std::vector<std::string> requested() {
    const auto& all = http.requested_urls();
    return std::vector<std::string>(all.begin() + long(first_request), all.end());
  }
  // Catalogue addresses fetched after the spreadsheet, in order (icons left out).
  std::vector<std::string> catalogues_after_sheet() {
    // The document has to be the first request of the run. Icon addresses are dropped because
    // their number varies with the rows, while the order of the sources is what the cases compare.
    std::vector<std::string> out;
    const std::vector<std::string> urls = requested();
    EXPECT_FALSE(urls.empty());
    if (!urls.empty()) {
      EXPECT_EQ(urls[0], kSheet);
    }
    for (size_t i = 1; i < urls.size(); ++i)
      if (urls[i].rfind("https://img.example/", 0) != 0) out.push_back(urls[i]);
    return out;
  }

  HeadlessHost host;
  FakeHttp http;
  Global* global = nullptr;
  Android_Game_Popup* pop = nullptr;
  size_t first_request = 0;
};

TEST_F(PopupSheet, WellFormedSheetFillsTheSlotsAndOpensOnlyTheCentredLink) {
  std::vector<json> rows = game_rows();
  // Only the link of row 4 is bad. Its icon is good, so the slot still fills and the refusal shows
  // up at the click alone.
  rows[4] = row({"Web", "acc", "Name 4", "", "javascript:alert('x')", icon_url(4)});
  http.respond_ok(kSheet, doc({sheet("M7T catalogue", rows)}));
  boot();

  // The comparison covers the whole run: no icon for row 0, no second try, and no JSON source once
  // the sheet has delivered.
  std::vector<std::string> expected{kSheet};
  for (int i = 1; i <= 5; ++i) expected.push_back(icon_url(i));
  EXPECT_EQ(requested(), expected) << "icons come from cell 5, one slot after another";
  EXPECT_TRUE(Global::popup_loaded);
  EXPECT_EQ(Android_Game_Popup::sheet_name, "M7T catalogue");
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(global->game_type[size_t(i - 1)], "Name " + std::to_string(i));
    EXPECT_EQ(slot(i)->get<Property>()->pro, i);
    EXPECT_EQ(slot(i)->find_child("playstore")->active_self(), i % 2 == 1);
    EXPECT_EQ(slot(i)->find_child("play_web")->active_self(), i % 2 == 0);
    ASSERT_NE(slot(i)->find_child("game_icon")->sprite(), nullptr);
    EXPECT_EQ(slot(i)->find_child("game_icon")->sprite()->picture, "popup_icon_" + std::to_string(i));
  }
  EXPECT_FALSE(filled(0));

  auto& opened = host.platform().opened_urls;
  // Slot number is popup_current_level + 1, so the clicks on 2 and 4 try both neighbours of the
  // centre before the centre itself.
  Global::popup_current_level = 2;  // slot "game3" is centred
  pop->ItemClicked(slot(2));
  pop->ItemClicked(slot(4));
  EXPECT_TRUE(opened.empty());
  pop->ItemClicked(slot(3));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://games.example/s3") << "the link is cell 4 of the slot's row";
  Global::popup_current_level = 3;
  pop->ItemClicked(slot(4));
  EXPECT_EQ(opened.size(), 1u) << "a script link from the sheet is never opened";
}

TEST_F(PopupSheet, CellsThatAreNumbersOrBoolsBecomeTheirText) {
  std::vector<json> rows = game_rows();
  // The bool sits in the play type cell: its text "TRUE" differs from "Android", so the slot gets
  // the web badge although its row number is odd.
  rows[1] = row({true, "acc", 42, "", "https://games.example/s1", icon_url(1)});
  rows[2] = row({"Web", "acc", 3.5, "", "https://games.example/s2", icon_url(2)});
  rows[3] = row({"Web", "acc", false, "", "https://games.example/s3", icon_url(3)});
  // Two oddities in one row: 1e300 is far beyond any 64-bit integer, and the 12 in the icon cell
  // gives slot 4 nothing to fetch. Row 5 stays good, so popup_loaded still turns true.
  rows[4] = row({"Web", "acc", 1e300, "", "https://games.example/s4", 12});
  http.respond_ok(kSheet, doc({sheet("M7T", rows)}));
  boot();
  // Rows 1 and 4 are indexed below, so fewer than five rows must end the test here instead of
  // reading past the end.
  ASSERT_GE(Android_Game_Popup::popup_jdata_arr.size(), 5u);
  EXPECT_EQ(Android_Game_Popup::popup_jdata_arr[1][0], "TRUE");
  EXPECT_EQ(global->game_type[0], "42");
  EXPECT_EQ(global->game_type[1], "3.5");
  EXPECT_EQ(global->game_type[2], "FALSE");
  EXPECT_EQ(Android_Game_Popup::popup_jdata_arr[4][2], "1e+300");  // no integer, and no cast out of range
  EXPECT_TRUE(slot(1)->find_child("play_web")->active_self()) << "TRUE is not \"Android\"";
  EXPECT_EQ(filled_slots(), "11101") << "a number is no icon address";
  EXPECT_TRUE(Global::popup_loaded);
}

TEST_F(PopupSheet, TheSheetFollowsTheApplicationIdThenTheWebPackage) {
  // The first row's id contains both "Q5X" and "Vesk" and yields 2, not 3. "com.maker.LDEscape"
  // yields 5 where "com.maker.LD.x" yields 1. A fitting application id beats the package, as with
  // M7T against "Orsund_x"; the package counts only where the id fits nothing.
  struct Case {
    const char* app;
    const char* web_package;
    int sheet;  // -1: no sheet fits, nothing is fetched after the document
  } cases[] = {
      {"com.maker.Q5X.Vesk", "M7T_marrowtide", 2},
      {"com.maker.Vesk", "M7T_marrowtide", 3},
      {"com.maker.HWN", "M7T_marrowtide", 4},
      {"com.maker.LDEscape", "M7T_marrowtide", 5},
      {"com.maker.M7T", "Orsund_x", 0},
      {"com.other", "M7T_marrowtide", 0},
      {"com.maker.LD.x", "none", 1},
      {"com.other", "orsund_web", 1},
      {"com.other", "none", -1},
  };
  std::vector<json> sheets;
  // Sheet k is titled after account k, so the expected sheet number is also the account's index.
  // The names carry that index too: "S2 game 1" can only come from sheet 2.
  for (size_t k = 0; k < Android_Game_Popup::account_arr().size(); ++k)
    sheets.push_back(sheet(Android_Game_Popup::account_arr()[k] + " list",
                           game_rows("GoogleJson", kCustom, "S" + std::to_string(k) + " game ")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.app + std::string(" / ") + c.web_package);
    fresh();
    host.platform().app_id = c.app;
    http.respond_ok(kSheet, doc(sheets));
    // Set between fresh() and boot(), because fresh() resets the class state and the run reads the
    // value.
    Global::web_package = c.web_package;
    boot();
    EXPECT_EQ(Android_Game_Popup::sheet_num, c.sheet);
    EXPECT_EQ(Global::popup_loaded, c.sheet >= 0);
    if (c.sheet >= 0) {
      EXPECT_EQ(global->game_type[0], "S" + std::to_string(c.sheet) + " game 1");
    } else {
      // The single request is the document itself: without a fitting sheet neither an icon nor
      // another catalogue is asked for.
      EXPECT_EQ(requested().size(), 1u);
    }
  }
}

TEST_F(PopupSheet, BrokenDocumentsFallThroughOrShowNothing) {
  const std::vector<json> good = game_rows();
  // Replaces one row in a copy of the good sheet, so that row alone explains the outcome of the
  // case.
  auto with_row = [&](size_t r, json replacement) {
    std::vector<json> rows = good;
    rows[r] = std::move(replacement);
    return doc({sheet("M7T", rows)});
  };
  // n counts the mode row. first_rows(5) leaves four games and thus "11110", and popup_loaded
  // stays false for want of the fifth icon.
  auto first_rows = [&](size_t n) {
    return doc({sheet("M7T", std::vector<json>(good.begin(), good.begin() + long(n)))});
  };
  // The title fits the account in all of these, so the sheet is chosen and only then found to lack
  // usable rows.
  const json bare_title = {{"properties", {{"title", "M7T"}}}};
  json no_rowdata = bare_title;
  no_rowdata["data"] = json::array({json::object()});
  json empty_data = bare_title;
  empty_data["data"] = json::array();
  json null_rows = bare_title;
  null_rows["data"] = json::array({{{"rowData", json::array({nullptr, nullptr})}}});
  json row_without_values = row({"Web", "acc", "Name 2", "", "https://games.example/s2", icon_url(2)});
  // Cell 1 loses its value while the cells after it stay intact. The row ends at the gap, so its
  // name, link and icon are not reached and slot 2 stays empty.
  row_without_values["values"][1] = {{"note", "no value"}};

  // The outcomes fall into groups. A document that cannot be had or parsed moves on to kGd. One
  // without a fitting sheet fetches nothing and leaves the panel active but unloaded. A fitting
  // sheet with a missing or unknown mode switches the panel off. In the whole table, loaded is
  // true exactly where slots ends in 1, since the fifth icon decides.
  struct Case {
    const char* what;
    std::string body;
    int status;                     // 200, an error status, or 0 for a request that never answers
    std::vector<std::string> next;  // catalogues fetched after the document
    const char* slots;              // which of slots 1...5 end with an icon
    bool loaded;
    bool popup_active;
    std::string gd_body = {};  // the distribution file, when not the default six games
  } cases[] = {
      {"500 with an HTML page", "<html><body>Internal error</body></html>", 500, {kGd}, "11111", true, true},
      {"404 with an HTML page", "<html><body>Not found</body></html>", 404, {kGd}, "11111", true, true},
      {"a request that never answers", "", 0, {kGd}, "11111", true, true},
      {"HTML with status 200", "<!doctype html><html></html>", 200, {kGd}, "11111", true, true},
      {"truncated document", doc({sheet("M7T", good)}).substr(0, 120), 200, {kGd}, "11111", true, true},
      {"an array, not a document", "[1,2,3]", 200, {kGd}, "11111", true, true},
      {"nested too deep", std::string(200, '[') + std::string(200, ']'), 200, {kGd}, "11111", true, true},
      {"no sheets", R"({"spreadsheetId":"SID"})", 200, {}, "00000", false, true},
      {"sheets is an object", R"({"sheets":{"0":{}}})", 200, {}, "00000", false, true},
      {"the sheet is a number", R"({"sheets":[5]})", 200, {}, "00000", false, true},
      {"title without the account key", doc({sheet("Orsund", good)}), 200, {}, "00000", false, true},
      {"no data", doc({bare_title}), 200, {}, "00000", false, false},
      {"data is empty", doc({empty_data}), 200, {}, "00000", false, false},
      {"rowData missing", doc({no_rowdata}), 200, {}, "00000", false, false},
      {"rows are null", doc({null_rows}), 200, {}, "00000", false, false},
      {"mode cell is a number", with_row(0, row({"head", 7})), 200, {}, "00000", false, false},
      {"mode cell has no value", with_row(0, row({"head"})), 200, {}, "00000", false, false},
      {"unknown mode", with_row(0, row({"head", "Off"})), 200, {}, "00000", false, false},
      {"fewer than six rows", first_rows(5), 200, {}, "11110", false, true},
      {"only the mode row", first_rows(1), 200, {}, "00000", false, true},
      {"a short row", with_row(3, row({"Web", "acc", "Name 3"})), 200, {}, "11011", true, true},
      {"an empty row", with_row(2, row({})), 200, {}, "10111", true, true},
      {"a cell without a value ends its row", with_row(2, row_without_values), 200, {}, "10111", true, true},
      {"a short fifth row",
       with_row(5, row({"Web", "acc", "Name 5", "", "https://games.example/s5"})),
       200,
       {},
       "11110",
       false,
       true},
      {"mode GdJson", with_row(0, row({"head", "GdJson"})), 200, {kGd}, "11111", true, true},
      {"mode M7TJson", with_row(0, row({"head", "M7TJson"})), 200, {kPortal}, "11111", true, true},
      {"mode CustomJson", doc({sheet("M7T", game_rows("CustomJson"))}), 200, {kCustom}, "11111", true, true},
      {"mode CustomJson with a plain http address",
       doc({sheet("M7T", game_rows("CustomJson", "http://custom.example/list.json"))}),
       200,
       {},
       "00000",
       false,
       true},
      {"mode CustomJson without an address", with_row(0, row({"head", "CustomJson"})), 200, {}, "00000", false, true},
      {"mode GdJson, whose file says Stop",
       with_row(0, row({"head", "GdJson"})),
       200,
       {kGd},
       "00000",
       false,
       false,
       games_json(6, "Stop")},
      {"mode GdJson, whose file is missing",
       with_row(0, row({"head", "GdJson"})),
       200,
       {kGd, kPortal},
       "11111",
       true,
       true,
       "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    if (c.status == 0)
      http.hang(kSheet);
    else if (c.status == 200)
      http.respond_ok(kSheet, c.body);
    else
      http.respond_status(kSheet, c.status, c.body);
    // "-" turns the distribution file into a 404, which sends the run on to kPortal; an empty
    // gd_body keeps the six games from fresh().
    if (c.gd_body == "-")
      http.respond_status(kGd, 404, "<html>gone</html>");
    else if (!c.gd_body.empty())
      http.respond_ok(kGd, c.gd_body);
    boot();
    EXPECT_EQ(catalogues_after_sheet(), c.next);
    EXPECT_EQ(filled_slots(), c.slots);
    EXPECT_EQ(Global::popup_loaded, c.loaded);
    EXPECT_EQ(host.node("Game_Popup").active_self(), c.popup_active);
    // Holds for the request that never answers as well: by the end of the run it must have been
    // given up, not left waiting.
    EXPECT_EQ(http.pending_count(), 0u);
  }
}

}  // namespace
}  // namespace lk::test
