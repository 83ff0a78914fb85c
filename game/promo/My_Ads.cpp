/*
 * Loads a house-ad document, decides whether this game may show its own ads, and prepares one
 * interstitial. on_first_frame calls GetGames, and on_document picks a sheet and sorts its rows
 * into two lists in Global. interstitial_task then reads the approval switch, draws a row and
 * fetches its icon and afterwards its picture. Only when the picture has decoded are the loaded
 * flags set and the ad service asked to show. The lists, the approval and the flags live in Global
 * as static state, beyond this instance.
 */
#include "game/promo/My_Ads.h"

#include "game/core/Global.h"
#include "game/core/random.h"
#include "game/core/show.h"
#include "game/promo/Random_Bta.h"
#include "game/promo/catalog.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/services/remote_picture.h"

namespace lk {

namespace {

constexpr size_t kRows = 21, kCells = 11;
// ad_hide_fun leaves the clips at index 0 to 7 alone and hides those from index 8 on.
constexpr size_t kKeptClips = 8;
constexpr float kFirstAdDelay = 5, kCallDelay = 1;

// Gives an index into the document's sheets, in the order of account_arr. Sheet 0 is never
// returned, because it holds the switches read by on_document and interstitial_task.
int sheet_for(const std::string& app, const std::string& web_package) {
  using promo::contains;
  if (contains(app, "Q5X")) return 3;
  if (contains(app, "Vesk")) return 4;
  if (contains(app, "HWN")) return 5;
  if (contains(app, "LD")) return 6;
  if (contains(app, "M7T") || contains(web_package, "M7T")) return 1;
  if (contains(app, "Orsund")) return 2;
  if (contains(app, "orsund") || contains(web_package, "Orsund") || contains(web_package, "orsund")) return 2;
  return -1;
}

}  // namespace

// The position of a name is its sheet number. Entry 0 is not matched, as on_document searches from
// 1, and "Random" (7) can be reached only through the document's own choice, since sheet_for ends
// at 6.
const std::vector<std::string>& My_Ads::account_arr() {
  static const std::vector<std::string> keys{"None", "M7T", "Orsund", "Q5X", "Vesk", "HWN", "LD", "Random"};
  return keys;
}

void My_Ads::bind(Binder<My_Ads>& b) {
  b.field("Bta_clip_arr", &My_Ads::Bta_clip_arr)
      .field("sheets_api_base", &My_Ads::sheets_api_base)
      .field("spreadsheet_id", &My_Ads::spreadsheet_id)
      .field("api_key", &My_Ads::api_key)
      .field("document_url", &My_Ads::document_url);
  b.op("GetGames", &My_Ads::GetGames)
      .op("ad_hide_fun", &My_Ads::ad_hide_fun)
      .op("ita_ad_click_fun", &My_Ads::ita_ad_click_fun)
      .op("ita_ad_close_fun", &My_Ads::ita_ad_close_fun)
      .op("bta_ad_click_fun", &My_Ads::bta_ad_click_fun)
      .op("my_ita_ad_call", &My_Ads::my_ita_ad_call);
  // Static members keep their values between instances, so they are cleared here.
  b.reset([] {
    Global = BehaviourRef<lk::Global>();
    myadjson_text.clear();
    sheet_num = -1;
    sheet_name = "M7T";
    Bta_clip_array.clear();
    hide_ads = false;
    myad_jdata_arr.clear();
  });
}

SceneNode* My_Ads::ad_service() const {
  lk::Global* g = Global.get();
  return g ? g->EMP_Script.get() : nullptr;
}

void My_Ads::on_first_frame() {
  Global = lk::Global::find_global(node());
  Bta_clip_array = Bta_clip_arr;
  GetGames();
  // Outside Android the extra clips go at once, whatever the document later says.
  if (scene().platform_id() != PlatformId::Android) ad_hide_fun();
}

void My_Ads::GetGames() {
  // A configured document_url takes the place of the spreadsheet address, and the other three
  // fields are then unused.
  const bool local = !document_url.empty();
  lk::Global::myad_json_url =
      local ? document_url
            : sheets_api_base + "/v4/spreadsheets/" + spreadsheet_id + "?includeGridData=true&key=" + api_key;
  BehaviourRef<My_Ads> self(this);
  promo::fetch(scene(), lk::Global::myad_json_url, true, promo::kMaxJsonBytes, [self](std::optional<std::string> body) {
    My_Ads* m = self.get();
    if (!m) return;
    if (!body) return m->ad_hide_fun();
    m->on_document(*body);
  });
}

// Everything that depends on the document happens here, in a fixed order: the stop check, the
// choice of sheet, sorting the rows, and only then starting the ads that use them.
void My_Ads::on_document(const std::string& body) {
  promo::SheetDoc doc;
  if (!doc.parse(body)) {
    log_info("My_Ads: the house-ad document is not a JSON object");
    return ad_hide_fun();
  }
  myadjson_text = body;
  Platform* pf = scene().platform();
  const std::string app = pf ? pf->application_id() : std::string();
  // On Android the word is looked for in the whole text, not in one cell. hide_ads is class-wide,
  // so once set it also stops later documents until it is reset.
  if (scene().platform_id() == PlatformId::Android && !promo::contains(body, "Start")) {
    hide_ads = true;
    ad_hide_fun();
  }
  if (hide_ads) return;

  choose_ad = doc.cell(0, 1, 0).value_or("");
  sheet_num = sheet_for(app, lk::Global::web_package);
  // A name in the document's choice cell overrides the sheet found from the app id: "Vesk" there
  // selects sheet 4 for any app. The first match in account_arr order wins, and an empty cell
  // changes nothing.
  for (size_t k = 1; k < account_arr().size(); ++k) {
    if (promo::contains(choose_ad, account_arr()[k])) {
      sheet_num = int(k);
      break;
    }
  }
  // With no sheet for this app all clips are hidden, including the eight that ad_hide_fun keeps,
  // and no interstitial is prepared.
  if (sheet_num < 0) {
    for (const NodeRef& clip : Bta_clip_arr)
      if (SceneNode* c = clip.get()) c->set_active(false);
    return;
  }
  sheet_name = doc.title(size_t(sheet_num));
  myad_jdata_arr = doc.rows(size_t(sheet_num), kRows, kCells);
  // Cell 0 sorts each row into one of the two lists; rows with any other text there are ignored.
  for (const std::vector<std::string>& row : myad_jdata_arr) {
    const std::string& kind = promo::cell_of(row, 0);
    if (kind == "Bta") lk::Global::my_bta_ad_arr.push_back(row);
    if (kind == "Ita") lk::Global::my_ita_ad_arr.push_back(row);
  }
  interstitial_task();
  // Called after the sorting above, so the rows are already in the list; only the first clip is
  // started here.
  if (!Bta_clip_arr.empty())
    if (SceneNode* first = Bta_clip_arr.front().get())
      if (Random_Bta* r = first->get<Random_Bta>()) r->call_bta_ad_fun();
}

void My_Ads::interstitial_task() {
  promo::SheetDoc doc;
  doc.parse(myadjson_text);
  const std::string sw = doc.cell(0, 0, 0).value_or("");
  const std::string list = doc.cell(0, 0, 1).value_or("");
  const bool android = scene().platform_id() == PlatformId::Android;
  Platform* pf = scene().platform();
  const std::string app = pf ? pf->application_id() : std::string();
  // An unknown app id counts as not listed, so "ShowOnly" refuses it and "StopOnly" approves it.
  const bool listed = !app.empty() && promo::contains(list, app);
  // "Start" and "Stop" apply on every platform, the two list modes only on Android. Any other text
  // leaves my_ads_approved as it was.
  if (sw == "Start")
    lk::Global::my_ads_approved = true;
  else if (sw == "Stop")
    lk::Global::my_ads_approved = false;
  else if (android && sw == "ShowOnly")
    lk::Global::my_ads_approved = listed;
  else if (android && sw == "StopOnly")
    lk::Global::my_ads_approved = !listed;
  if (!lk::Global::my_ads_approved) {
    node().set_active(false);
    return;
  }
  promo::call_ad_service(ad_service(), "LoadInerstitialAd");
  const auto& rows = lk::Global::my_ita_ad_arr;
  // The draw below indexes the list, so an empty one must end here. With three rows it is
  // random_range(0, 2), giving 0 or 1; with one row it gives 0.
  if (rows.empty()) return;
  // Never the last of two or more rows: the game's own draw.
  const std::vector<std::string> row = rows[size_t(random_range(0, int(rows.size()) - 1))];
  BehaviourRef<My_Ads> self(this);
  promo::fetch_listed(scene(), promo::cell_of(row, 3), lk::Global::myad_json_url, promo::kMaxPictureBytes,
                      [self, row](std::optional<std::string> body) {
                        My_Ads* m = self.get();
                        if (!m) return;
                        // A missing or refused icon does not end the task: the picture is still
                        // tried, and that alone decides whether the ad counts as loaded.
                        if (!body) return m->ita_picture(row);
                        request_remote_picture(m->scene(), "house_ita_icon", std::move(*body), 10,
                                               [self, row](bool ok, const std::string& why) {
                                                 My_Ads* m = self.get();
                                                 if (!m) return;
                                                 if (ok)
                                                   m->show_ita_icon(row);
                                                 else
                                                   log_info("My_Ads: house-ad icon refused: " + why);
                                                 m->ita_picture(row);
                                               });
                      });
}

// Cells 1, 2 and 5 of the row are the account name, the game name and the link. Ita_Ad_Link is set
// here, so a click has an address only once the icon has decoded.
void My_Ads::show_ita_icon(const std::vector<std::string>& row) {
  Icon = "house_ita_icon";
  SceneNode* ita = node().find_child("My_Ita");
  promo::show_picture(ita ? ita->find_child("Game_Icon") : nullptr, Icon);
  promo::set_text(ita ? ita->find_child("Game_Name") : nullptr, promo::cell_of(row, 2));
  promo::set_text(ita ? ita->find_child("Acc_Name") : nullptr, promo::cell_of(row, 1));
  Ita_Ad_Link = promo::cell_of(row, 5);
}

// Takes the row by value, so it does not depend on the caller's copy, which belongs to a callback
// that may be finished.
void My_Ads::ita_picture(std::vector<std::string> row) {
  BehaviourRef<My_Ads> self(this);
  promo::fetch_listed(scene(), promo::cell_of(row, 4), lk::Global::myad_json_url, promo::kMaxPictureBytes,
                      [self](std::optional<std::string> body) {
                        My_Ads* m = self.get();
                        if (!m || !body) return;
                        request_remote_picture(
                            m->scene(), "house_ita_image", std::move(*body), 10,
                            [self](bool ok, const std::string& why) {
                              My_Ads* m = self.get();
                              if (!m) return;
                              if (!ok) return log_info("My_Ads: house-ad picture refused: " + why);
                              m->Icon = "house_ita_image";
                              SceneNode* ita = m->node().find_child("My_Ita");
                              promo::show_picture(ita ? ita->find_child("Game_Image") : nullptr, m->Icon);
                              // Reached only with a decoded picture, so the service is not asked
                              // to show an ad before there is something to see.
                              lk::Global::my_Ita_ads_loaded = true;
                              lk::Global::my_Bta_ads_loaded = true;
                              promo::call_ad_service(m->ad_service(), "LoadInerstitialAd");
                              promo::call_ad_service(m->ad_service(), "ShowFirstInterestialAds", kFirstAdDelay);
                            });
                      });
}

void My_Ads::ad_hide_fun() {
  for (size_t i = kKeptClips; i < Bta_clip_arr.size(); ++i)
    if (SceneNode* c = Bta_clip_arr[i].get()) c->set_active(false);
}

void My_Ads::hide_ita() {
  set_path_shown(scene(), "Title/ProgressBar", false);
  if (SceneNode* ita = node().find_child("My_Ita")) ita->set_active(false);
}

// The ad closes whether or not there is a link to open.
void My_Ads::ita_ad_click_fun() {
  if (!Ita_Ad_Link.empty()) promo::open_remote_link(scene(), Ita_Ad_Link);
  hide_ita();
}

void My_Ads::ita_ad_close_fun() { hide_ita(); }

void My_Ads::bta_ad_click_fun() {
  if (!Bta_Ad_Link.empty()) promo::open_remote_link(scene(), Bta_Ad_Link);
}

// Makes the same two requests as the end of ita_picture, but with a delay of 1 instead of 5.
void My_Ads::my_ita_ad_call() {
  promo::call_ad_service(ad_service(), "LoadInerstitialAd");
  promo::call_ad_service(ad_service(), "ShowFirstInterestialAds", kCallDelay);
}

}  // namespace lk
