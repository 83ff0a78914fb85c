/*
 * Loads a catalogue of promoted games and fills five pop-up slots with an icon, a badge and a
 * record number that a tap turns back into a link. on_first_frame starts GetGames, whose answer
 * goes through on_catalogue to sheet_icons for the spreadsheet or to json_icons for a JSON list.
 * Either one then fills the slots one after another, each step starting the next once its icon has
 * decoded or failed. from_sheet and the record number kept by set_slot belong together:
 * ItemClicked needs both to find the link in the sheet rows or in Popup_allGames.
 */
#include "game/promo/Android_Game_Popup.h"

#include <utility>

#include "game/core/Global.h"
#include "game/core/show.h"
#include "game/promo/ButtonExtension.h"
#include "game/promo/catalog.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/services/remote_picture.h"

namespace lk {

namespace {
// Row 0 holds settings and rows 1 to 5 feed the slots; the highest cell read from a row is 6, so
// both limits leave room.
constexpr size_t kSheetRows = 11, kSheetCells = 11;

// The result indexes both the document's sheets and account_arr, so the two orders must agree. The
// tests run from specific to general: "LDEscape" has to come before "LD", which it contains, or
// such an app would get sheet 1 instead of 5.
int sheet_for(const std::string& app, const std::string& web_package) {
  using promo::contains;
  if (contains(app, "Q5X")) return 2;
  if (contains(app, "Vesk")) return 3;
  if (contains(app, "HWN")) return 4;
  if (contains(app, "LDEscape")) return 5;
  if (contains(app, "M7T") || contains(web_package, "M7T")) return 0;
  if (contains(app, "LD") || contains(app, "Orsund") || contains(app, "orsund") || contains(web_package, "Orsund") ||
      contains(web_package, "orsund"))
    return 1;
  // No known name in either string; on_catalogue then stops without filling a slot.
  return -1;
}
}  // namespace

const std::vector<std::string>& Android_Game_Popup::account_arr() {
  static const std::vector<std::string> keys{"M7T", "Orsund", "Q5X", "Vesk", "HWN", "LDEscape"};
  return keys;
}

void Android_Game_Popup::bind(Binder<Android_Game_Popup>& b) {
  b.field("Game_Container", &Android_Game_Popup::Game_Container)
      .field("sheets_api_base", &Android_Game_Popup::sheets_api_base)
      .field("spreadsheet_id", &Android_Game_Popup::spreadsheet_id)
      .field("api_key", &Android_Game_Popup::api_key)
      .field("gd_popup_base", &Android_Game_Popup::gd_popup_base)
      .field("portal_popup_base", &Android_Game_Popup::portal_popup_base);
  b.op("GetGames", &Android_Game_Popup::GetGames)
      .op("ItemClicked", &Android_Game_Popup::ItemClicked)
      .op("popup_close_fun", &Android_Game_Popup::popup_close_fun);
  // These members are static and outlive any one instance, so they are put back to their starting
  // values here.
  b.reset([] {
    Global = BehaviourRef<lk::Global>();
    myjson_text.clear();
    sheet_num = -1;
    sheet_name = "M7T";
    popup_jdata_arr.clear();
    from_sheet = false;
  });
}

void Android_Game_Popup::on_first_frame() {
  Global = lk::Global::find_global(node());
  if (Game_Container) {
    // The listener may run after this behaviour is gone, so it holds a reference that then yields
    // null instead of a raw this. The slot node is held the same way.
    BehaviourRef<Android_Game_Popup> self(this);
    for (const auto& child : Game_Container->children()) {
      NodeRef slot_node(child.get());
      ButtonExtension::AddEventListener(*child, [self, slot_node] {
        if (Android_Game_Popup* p = self.get()) p->ItemClicked(slot_node.get());
      });
    }
  }
  GetGames(1);
}

// Sets popup_json_url for source val and requests it. A failed request moves on to val + 1 for
// sources 1 to 3, while 4 and 5 end the chain. The address stays in Global because the icon
// requests pass it along later.
void Android_Game_Popup::GetGames(int val) {
  const bool android = scene().platform_id() == PlatformId::Android;
  const std::string file = android ? "Android_Popup.json" : "M7T_Popup.json";
  bool remote = false;
  switch (val) {
    case 1:
      lk::Global::popup_json_url =
          sheets_api_base + "/v4/spreadsheets/" + spreadsheet_id + "?includeGridData=true&key=" + api_key;
      break;
    case 2:
      lk::Global::popup_json_url = gd_popup_base + "/" + file;
      break;
    case 3:
      lk::Global::popup_json_url = portal_popup_base + "/" + file;
      break;
    case 4:
      // Nothing is assigned, so the request repeats whatever address popup_json_url still holds;
      // after a failed source 3 that is the portal file.
      break;
    case 5: {
      const std::vector<std::string> none;
      // The custom address is cell 6 of the sheet's row 0, so this source works only after
      // on_catalogue has stored the rows. Without rows, cell_of gets an empty row.
      lk::Global::popup_json_url = promo::cell_of(popup_jdata_arr.empty() ? none : popup_jdata_arr[0], 6);
      remote = true;
      break;
    }
    default:
      return;
  }
  BehaviourRef<Android_Game_Popup> self(this);
  promo::fetch(
      scene(), lk::Global::popup_json_url, !remote, promo::kMaxJsonBytes,
      [self, val](std::optional<std::string> body) {
        Android_Game_Popup* p = self.get();
        if (!p) return;
        if (body) {
          p->on_catalogue(val, *body);
        } else if (val <= 3) {
          p->GetGames(val + 1);
        }
      },
      remote);
}

// Source 1 is read as a spreadsheet document, every other source as an array of game records. Text
// of the wrong shape continues the same fallback chain as a failed request.
void Android_Game_Popup::on_catalogue(int val, const std::string& body) {
  lk::Global* g = Global.get();
  std::optional<std::vector<lk::Global::Popup_Game>> games = promo::read_popup_games(body);
  if (val != 1) {
    if (!games) {
      // Not the expected array: the same as a failed request.
      if (val <= 3) GetGames(val + 1);
      return;
    }
    if (g) g->Popup_allGames = std::move(*games);
    // The slots will now carry record indexes, so links must come from Popup_allGames even if a
    // sheet was loaded before and redirected here.
    from_sheet = false;
    json_icons();
    return;
  }
  promo::SheetDoc doc;
  if (!doc.parse(body)) {
    GetGames(2);
    return;
  }
  // The text is kept because sheet_icons parses it again to read the mode cell.
  myjson_text = body;
  Platform* pf = scene().platform();
  sheet_num = sheet_for(pf ? pf->application_id() : std::string(), lk::Global::web_package);
  if (sheet_num < 0) return;
  sheet_name = doc.title(size_t(sheet_num));
  // Checks that the chosen sheet is really the expected one: an app id containing "Vesk" gives
  // sheet 3, whose title must contain "Vesk" too. A document with reordered sheets therefore fills
  // nothing.
  if (!promo::contains(sheet_name, account_arr()[size_t(sheet_num)])) return;
  popup_jdata_arr = doc.rows(size_t(sheet_num), kSheetRows, kSheetCells);
  from_sheet = true;
  sheet_icons();
}

// Lets the document's mode cell choose where the games come from. Three modes hand over to another
// source, "GoogleJson" uses the rows already loaded, and any other text, including a missing cell,
// switches the pop-up off.
void Android_Game_Popup::sheet_icons() {
  promo::SheetDoc doc;
  doc.parse(myjson_text);
  const std::string mode = doc.cell(0, 0, 1).value_or("");
  if (mode == "CustomJson") return GetGames(5);
  if (mode == "GdJson") return GetGames(2);
  if (mode == "M7TJson") return GetGames(3);
  if (mode != "GoogleJson") return switch_off();
  sheet_slot(1);
}

// Fills slot i from row i, starting at 1 because row 0 holds settings. In each row cell 0 is the
// play type, 2 the game type, 4 the link and 5 the icon address. Every outcome ends in
// sheet_slot(i + 1), so a missing row or a bad icon costs only its own slot.
void Android_Game_Popup::sheet_slot(int i) {
  if (i > 5) return;
  BehaviourRef<Android_Game_Popup> self(this);
  if (size_t(i) >= popup_jdata_arr.size()) return sheet_slot(i + 1);
  const std::vector<std::string>& row = popup_jdata_arr[size_t(i)];
  promo::fetch_listed(scene(), promo::cell_of(row, 5), lk::Global::popup_json_url, promo::kMaxPictureBytes,
                      [self, i](std::optional<std::string> body) {
                        Android_Game_Popup* p = self.get();
                        if (!p) return;
                        // The rows are checked again after each wait, since another GetGames may
                        // have replaced them in the meantime.
                        if (!body || size_t(i) >= popup_jdata_arr.size()) return p->sheet_slot(i + 1);
                        const std::string name = "popup_icon_" + std::to_string(i);
                        // The icon counts as arrived once decoded, which may be frames later (the web build).
                        request_remote_picture(
                            p->scene(), name, std::move(*body), 10, [self, i, name](bool ok, const std::string& why) {
                              Android_Game_Popup* p = self.get();
                              if (!p) return;
                              if (ok && size_t(i) < popup_jdata_arr.size()) {
                                const std::vector<std::string>& r = popup_jdata_arr[size_t(i)];
                                // Only i = 5 gets here, so a fifth icon that fails leaves
                                // popup_loaded unchanged even when the other four arrived.
                                if (i > 4) lk::Global::popup_loaded = true;
                                // Slots count from 1 and game_type from 0, so slot 1 writes entry
                                // 0.
                                if (lk::Global* g = Global.get(); g && size_t(i - 1) < g->game_type.size())
                                  g->game_type[size_t(i - 1)] = promo::cell_of(r, 2);
                                p->set_slot(i, name, promo::cell_of(r, 0) == "Android", i);
                              } else if (!ok) {
                                log_info("popup icon " + std::to_string(i) + " refused: " + why);
                              }
                              p->sheet_slot(i + 1);
                            });
                      });
}

void Android_Game_Popup::json_icons() {
  lk::Global* g = Global.get();
  if (!g) return;
  // The first record doubles as a remote switch: the name "Stop" turns the pop-up off. Slots start
  // at record 1, so record 0 is not shown as a game.
  if (!g->Popup_allGames.empty() && g->Popup_allGames.front().Name == "Stop") return switch_off();
  json_slot(1);
}

// Fills slot i from record rec, which on Android depends on the app: each app has its own block of
// five records. For slot 2 an id with "Vesk" reads record 7, one with "HWN" record 12, and others
// record 2.
void Android_Game_Popup::json_slot(int i) {
  lk::Global* g = Global.get();
  if (i > 5 || !g) return;
  size_t rec = size_t(i);
  if (scene().platform_id() == PlatformId::Android) {
    const std::string app = scene().platform() ? scene().platform()->application_id() : std::string();
    if (promo::contains(app, "Q5X"))
      rec = size_t(i);
    else if (promo::contains(app, "Vesk"))
      rec = size_t(i + 5);
    else if (promo::contains(app, "HWN"))
      rec = size_t(i + 10);
  }
  // A short list skips this slot but still tries the later ones, until i passes 5 and the chain
  // ends.
  if (rec >= g->Popup_allGames.size()) return json_slot(i + 1);
  // Written before the icon is requested, so the game's name is known even if its picture never
  // arrives.
  if (size_t(i - 1) < g->game_type.size()) g->game_type[size_t(i - 1)] = g->Popup_allGames[rec].Name;
  BehaviourRef<Android_Game_Popup> self(this);
  promo::fetch_listed(scene(), g->Popup_allGames[rec].IconUrl, lk::Global::popup_json_url, promo::kMaxPictureBytes,
                      [self, i, rec](std::optional<std::string> body) {
                        Android_Game_Popup* p = self.get();
                        lk::Global* gl = Global.get();
                        if (!p || !gl) return;
                        if (!body || rec >= gl->Popup_allGames.size()) return p->json_slot(i + 1);
                        const std::string name = "popup_icon_" + std::to_string(i);
                        request_remote_picture(
                            p->scene(), name, std::move(*body), 10,
                            [self, i, rec, name](bool ok, const std::string& why) {
                              Android_Game_Popup* p = self.get();
                              lk::Global* gl = Global.get();
                              if (!p || !gl) return;
                              if (ok && rec < gl->Popup_allGames.size()) {
                                if (i > 4) {
                                  lk::Global::popup_loaded = true;
                                  // The fifth icon opens the pop-up by itself, except on Android
                                  // once Bg_Entered is set.
                                  if (!(p->scene().platform_id() == PlatformId::Android && lk::Global::Bg_Entered))
                                    gl->popup_open();
                                }
                                gl->Popup_allGames[rec].Icon = name;
                                // rec, not i, is stored as the record number, because the two
                                // differ for apps with an offset; a tap on slot 2 showing record 7
                                // must open record 7.
                                p->set_slot(i, name, gl->Popup_allGames[rec].Play_Type == "Android", int(rec));
                              } else if (!ok) {
                                log_info("popup icon " + std::to_string(i) + " refused: " + why);
                              }
                              p->json_slot(i + 1);
                            });
                      });
}

SceneNode* Android_Game_Popup::slot(int i) const {
  return Game_Container ? Game_Container->find_child("game" + std::to_string(i)) : nullptr;
}

// Shows the picture and badge on slot i and stores pro, the sheet row or record index, in the
// slot's Property for ItemClicked. Child nodes that do not exist are skipped one by one, so a slot
// may be filled in part.
void Android_Game_Popup::set_slot(int i, const std::string& picture, bool store_badge, int pro) {
  Icon = picture;
  SceneNode* s = slot(i);
  if (!s) return;
  if (SceneNode* icon = s->find_child("game_icon")) {
    Sprite& sp = icon->add_sprite();
    sp.picture = picture;
    sp.pivot = {0, 0};
  }
  if (Property* pr = s->get<Property>()) pr->pro = pro;
  if (SceneNode* b = s->find_child(store_badge ? "playstore" : "play_web")) b->set_active(true);
}

void Android_Game_Popup::switch_off() {
  lk::Global::popup_loaded = false;
  node().set_active(false);
}

void Android_Game_Popup::ItemClicked(SceneNode* click_mc) {
  Property* pr = click_mc ? click_mc->get<Property>() : nullptr;
  // Only the slot belonging to the current level reacts: with popup_current_level 0, that is the
  // one whose val is 1. Taps on the others do nothing.
  if (!pr || pr->val != lk::Global::popup_current_level + 1) return;
  std::string link;
  if (from_sheet) {
    // pro is checked against the list as it is now, which may be shorter than when the slot was
    // filled; an index out of range leaves the link empty and nothing opens.
    if (pr->pro >= 0 && size_t(pr->pro) < popup_jdata_arr.size())
      link = promo::cell_of(popup_jdata_arr[size_t(pr->pro)], 4);
  } else if (lk::Global* g = Global.get(); g && pr->pro >= 0 && size_t(pr->pro) < g->Popup_allGames.size()) {
    link = g->Popup_allGames[size_t(pr->pro)].Gameurl;
  }
  if (link.empty()) return;
  promo::open_remote_link(scene(), link);
}

// Restores what the pop-up had covered, then moves it away. A remembered completion screen takes
// precedence, and its name is cleared as it is read, so the next close decides afresh between
// title, room and completion screen.
void Android_Game_Popup::popup_close_fun() {
  Scene& s = scene();
  auto show = [&](std::string_view path, bool on) { set_path_shown(s, path, on); };
  // Once play has started the title never comes back, even before the first room's first frame.
  if (!lk::Global::popup_covered_screen.empty()) {
    // The completion screen the pop-up hid comes back with its button.
    const std::string screen = std::exchange(lk::Global::popup_covered_screen, std::string());
    show(screen, true);
    show(screen + "/pop_up_btn", true);
  } else if (!lk::Global::Bg_Entered && !lk::Global::play_started) {
    show("Title", true);
  } else {
    SceneNode* gc = s.find("GameComplete");
    SceneNode* ac = s.find("AndroidComplete");
    // Neither completion screen is active, so the player is still in a room: its background, the
    // inventory and "black" return.
    if (!(gc && gc->active_self()) && !(ac && ac->active_self())) {
      show("Bg" + std::to_string(lk::Global::current_bg), true);
      show("inventory", true);
      show("black", true);
    } else {
      show("GameComplete/pop_up_btn", true);
      show("AndroidComplete/pop_up_btn", true);
    }
  }
  if (SceneNode* popup = s.find("Game_Popup")) {
    // Running tweens are stopped first; one still moving the pop-up would overwrite the position
    // set next.
    s.tweens().kill(*popup);
    popup->local_position.y = 800;
  }
}

}  // namespace lk
