// My_Ads: the maker's own ads, driven by a remotely edited spreadsheet document: the house
// interstitial "My_Ita" under this node and the house banner clips `Bta_clip_arr` (each with a
// Random_Bta), filled one after another with random rows.
//
// The document is fetched once (15 s timeout, 1 MiB cap; an HTTP error or a body that is not a
// JSON object counts as a network error, which hides the clips from index 8 on). On Android a
// response without "Start" anywhere in it hides them too. The sheet comes from the application
// identifier and the chooser cell (sheet 0, row 1, cell 0); rows 0 … 20 of that sheet are read
// (stop at the first missing row or cell) and sorted by cell 0 into "Bta" and "Ita" rows. The
// switch cell (sheet 0, row 0, cell 0) approves the interstitial: "Start", "Stop", and on Android
// only "ShowOnly"/"StopOnly" with the identifier list in cell 1. Missing cells or sheets read as
// empty; a kind without rows shows nothing of that kind; a row too short for a cell reads it as
// empty. Pictures (1024 x 1024 pixels and 2 MiB at most) count only once decoded, and addresses
// from the sheet are fetched and opened only as http/https.
// The clip task sets `my_ads_approved` whatever the switch says (the clips are governed by the
// "Start" test on Android); kept as the game has it.
#pragma once

#include <string>
#include <vector>

#include "host/scene/behaviour.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class My_Ads : public Behaviour {
 public:
  // ---- scene data
  std::vector<NodeRef> Bta_clip_arr;
  std::string sheets_api_base;  // e.g. "https://sheets.example" (the document path is appended)
  std::string spreadsheet_id;
  std::string api_key;
  std::string document_url;  // when set, fetched instead (a configured local file may be file://)

  // ---- per instance
  std::string Icon;  // last picture made
  std::string Bta_Ad_Link, Ita_Ad_Link, choose_ad;

  // ---- class-wide
  static inline BehaviourRef<lk::Global> Global;
  static inline std::string myadjson_text;
  static inline int sheet_num = -1;
  static inline std::string sheet_name = "M7T";
  static inline std::vector<NodeRef> Bta_clip_array;
  static inline bool hide_ads = false;
  static inline std::vector<std::vector<std::string>> myad_jdata_arr;

  static const std::vector<std::string>& account_arr();
  static void bind(Binder<My_Ads>& b);

  void on_first_frame() override;

  void GetGames();
  void ad_hide_fun();
  void ita_ad_click_fun();
  void ita_ad_close_fun();
  void bta_ad_click_fun();
  void my_ita_ad_call();

 private:
  void on_document(const std::string& body);
  void interstitial_task();
  void ita_picture(std::vector<std::string> row);
  void show_ita_icon(const std::vector<std::string>& row);
  void hide_ita();
  SceneNode* ad_service() const;
};

}  // namespace lk
