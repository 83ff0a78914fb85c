// Android_Game_Popup: fetches the promoted-games catalogue and fills the pop-up's five slots.
//
// Sources, tried in order on failure: 1 the catalogue spreadsheet document, 2 the distribution
// service's pop-up file, 3 the maker's portal file, 4 the previous address again; 5 (chosen by the
// spreadsheet's mode cell) an address in the catalogue itself, accepted only as https. A request
// counts as failed on a network error, an HTTP status of 400 or more, a 15 s timeout, a body over
// 1 MiB, or text that is not the expected JSON shape. Every record and cell index is bounded: a
// missing record or cell leaves its slot empty. An icon counts only once it has decoded (at most
// 1024 x 1024 pixels, 2 MiB); `popup_loaded` turns true when the fifth slot's icon has.
// Links are opened only as absolute http/https addresses, through the platform's opener.
#pragma once

#include <string>
#include <vector>

#include "host/scene/behaviour.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class Android_Game_Popup : public Behaviour {
 public:
  // ---- scene data
  NodeRef Game_Container;
  std::string sheets_api_base;  // e.g. "https://sheets.example" (the document path is appended)
  std::string spreadsheet_id;
  std::string api_key;
  std::string gd_popup_base;      // folder address of the distribution service's files
  std::string portal_popup_base;  // folder address of the maker's portal files
  std::string Icon;               // last picture made

  // ---- class-wide
  static inline BehaviourRef<lk::Global> Global;
  static inline std::string myjson_text;
  static inline int sheet_num = -1;
  static inline std::string sheet_name = "M7T";
  static inline std::vector<std::vector<std::string>> popup_jdata_arr;
  // Which kind of catalogue filled the slots (links come from the records or the sheet rows).
  static inline bool from_sheet = false;

  static const std::vector<std::string>& account_arr();
  static void bind(Binder<Android_Game_Popup>& b);

  void on_first_frame() override;

  void GetGames(int val);
  void ItemClicked(SceneNode* click_mc);
  void popup_close_fun();

 private:
  void on_catalogue(int val, const std::string& body);
  void sheet_icons();
  void sheet_slot(int i);
  void json_icons();
  void json_slot(int i);
  SceneNode* slot(int i) const;
  void set_slot(int i, const std::string& picture, bool store_badge, int pro);
  void switch_off();
};

}  // namespace lk
