// Global: the controller on the root canvas, and the owner of the whole shared game state.
//
// The state is class-wide (one copy per process) and read and written in place by every
// behaviour: `Global::hit_arr[7]`, `Global::mouse_enabled = false`. The six flag arrays and the
// inventory list are held by value; loading and resetting assign into them, so references to
// them stay valid. Index them through the checked accessors (get_flag/set_flag) whenever the
// index comes from scene data, a node name or a file: an index outside 0 ... 104 logs one error
// line and counts as "not set".
//
// Other classes reach the instance through a class-wide `Global` reference of their own, found
// with find_global(node) on the root of their scene tree.
//
// The class is split over game/core by what each file holds: Global.cpp (fields, lifecycle,
// shared operations, sound, effects), Global_save.cpp (the save file), Global_inventory.cpp
// (removing used items), Global_ending.cpp (the ending and the completion screen),
// Global_ads.cpp (the web skip ad and its notice), Global_promo.cpp (the pop-up and the web
// portal's ad routing).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/fields.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Custom_Script;
class AudioManager;

constexpr int kFlagCount = 105;
using FlagArray = std::array<bool, kFlagCount>;

struct WriteResult;

class Global : public Behaviour {
 public:
  // ---- nested records -------------------------------------------------------------------
  // The persisted progress; see SaveGame/LoadGame.
  struct SaveData {
    FlagArray hit_arr{}, obj_eff_arr1{}, obj_arr{}, seen_arr{}, code_arr{}, door_arr{};
    std::vector<int> inv_arr{0, 0, 0, 0};
    bool resume = false;
  };
  // One record of the web ad controller file.
  struct WebNames {
    std::string gd_websites, a4g_websites, adinplay_websites, cpm_websites, others_ad;
  };
  // One promoted game of the pop-up catalogue.
  struct Popup_Game {
    std::string No, Account, Name, Play_Type, Gameurl, IconUrl;
    std::string Icon;  // picture resource made from the downloaded icon
  };

  // ---- persistent progress (class-wide) --------------------------------------------------
  static inline FlagArray hit_arr{};
  static inline FlagArray obj_arr{};
  static inline FlagArray obj_eff_arr1{};
  static inline FlagArray seen_arr{};
  static inline FlagArray code_arr{};
  static inline FlagArray door_arr{};
  static inline std::vector<int> inv_arr{0, 0, 0, 0};
  static inline bool resume = false;

  // ---- screen state (class-wide, not persisted) ------------------------------------------
  static inline int current_bg = 1;
  static inline int left_bg_num = 0;
  static inline int right_bg_num = 0;
  static inline int current_zoom = 1;
  static inline bool zoom = false;
  static inline bool inner_open = false;
  static inline int current_inner_num = 0;
  static inline NodeRef current_inner_box;
  static inline bool mouse_enabled = true;
  static inline bool menu_open = false;
  static inline int tween_val = 0;    // the item whose icon flies to the bar (0: none); blocks pick-ups
  static inline int remove_iobj = 0;  // the item a removal list takes out half a second later
  static inline bool i_box_move = true;
  static inline Vec3 ibox_pos{0, 0, 0};
  static inline float ss_scale = 1;
  static inline float screen_fit = 0.01f;
  static inline bool Bg_Entered = false;
  // Set by the title's play/resume; the pop-up never brings the title back once play started.
  static inline bool play_started = false;
  // Counts the puzzle successes that closed the input gate; the latest one owns the gate.
  static inline unsigned gate_closings = 0;

  // ---- settings and fixed texts -----------------------------------------------------------
  static inline bool vfx_sound = true;
  static inline int Score = 500;
  static inline std::string game_name = "marrowtide_template_v56";

  // ---- container view lists: inner_arr[k] is the list of container view k (1 ... 10) ------
  static inline std::array<std::vector<std::string>, 11> inner_arr{};

  // ---- advertising, web and promotion state ------------------------------------------------
  static inline std::string website_name = "marrowtide.example";
  static inline std::string web_package = "M7T_marrowtide";
  static inline bool ad_json = false;
  static inline bool popup_loaded = false;
  static inline int popup_current_level = 2;
  static inline std::string popup_json_url;
  static inline bool my_ads_approved = false;
  static inline bool my_Ita_ads_loaded = false;
  static inline bool my_Bta_ads_loaded = false;
  static inline bool ad_alert_val = false;  // the web "skip" notice has been shown once
  static inline std::string myad_json_url;
  static inline std::vector<std::vector<std::string>> my_bta_ad_arr;
  static inline std::vector<std::vector<std::string>> my_ita_ad_arr;

  // ---- per-instance fields (scene data) -----------------------------------------------------
  std::vector<WebNames> web_names;
  std::string walkthrough;
  std::string youtube;
  std::string android;
  std::string instruction;
  bool testing = true;
  NodeRef Canvas;
  NodeRef MyScreenShot;  // node of the MyScreenShot behaviour
  NodeRef zoom_container;
  NodeRef Zoom_Touch;  // node of the Zoom_Touch behaviour
  NodeRef box_add;     // node of the box_add behaviour
  NodeRef EMP_Script;  // node of the ad service behaviour
  NodeRef My_Ads;      // node of the house-ad behaviour
  NodeRef iBox;
  NodeRef obj_coll_eff;
  NodeRef BlueStar_eff;
  NodeRef Boxes;
  BehaviourRef<lk::Custom_Script> Custom_Script;
  NodeRef inst_txt;
  NodeRef tween_mc;
  NodeRef testing_mc;
  std::vector<Popup_Game> Popup_allGames;
  std::vector<std::string> game_type{"Popular Game", "Latest Game", "Today Game", "Yesterday Game", "Popular Game"};
  NodeRef Move_effect_template;

  static void bind(Binder<Global>& b);

  // ---- lifecycle -------------------------------------------------------------------------
  void on_first_frame() override;  // the start-up sequence
  void on_frame() override;        // per-frame duties

  // ---- shared operations -------------------------------------------------------------------
  // True when hit_arr[val1 ... val1+val2-1] are all set; true for val2 <= 0. An index outside
  // 0 ... 104 counts as not set (and logs).
  bool condition_check(int val1, int val2);
  // Shuffles in place: each position in turn swaps with a uniformly drawn position of the whole
  // array (deliberately the game's own, biased, permutation).
  static void Shuffle_int_Array(std::vector<int>& suff_arr);
  // Hides the child "blur_mc" and opens the input gate (reached as a delayed call).
  void mouse_enab_fun();

  // Save file (Global_save.cpp).
  void SaveGame();
  void LoadGame();
  void ResetData();
  // Path of the save file: data folder + "/" + game_name + ".txt"; empty when there is no data
  // folder.
  std::string save_path() const;
  static bool save_file_exists(const std::string& path);
  // In the web build, has the page flush the data folder to its storage (SyncFiles).
  static void sync_page(Scene& s);

  // Sound entry points: Play_Sound obeys the audio pause and vfx_sound ("Bg_snd" ignores the
  // latter); Stop_Sound always forwards.
  void Play_Sound(std::string snd_name);
  void Stop_Sound(std::string snd_name);

  // Developer overlay and effects.
  void test_fun(std::string zoomnum, bool clue, std::string remove, int hint);
  void testing_disable();
  void open_eff_fun(SceneNode* node);
  void obj_col_eff_fun(SceneNode* node);
  void shake_effect();

  // ---- inventory removals (Global_inventory.cpp) ---------------------------------------------
  // Evaluates a condition list and, when it holds (or is "" / "0"), carries out a removal list:
  // the second item goes at once, the first 0.5 s later (each delayed removal keeps its own item).
  // The file is written when the immediate removal happened.
  void iobj_remove_conditions(std::string cond_str, std::string iobj_str);
  // The same without writing the file: for a tap that saves once when it is done. True when the
  // immediate removal happened.
  bool remove_listed_items(std::string_view cond_str, std::string_view iobj_str);
  // Removes one item now: its box leaves the bar, its first entry leaves inv_arr, the file is
  // written. Item 0 and items not in the inventory are refused with an error line.
  void iobj_remove_fun(int remove_val);
  // Removes the item `remove_iobj` (reached by name).
  void iobj_remove_global();
  // The delayed removal of one item, scheduled under the name "iobj_remove_global".
  void iobj_remove_item(int item);

  // ---- the ending (Global_ending.cpp) ---------------------------------------------------------
  // The ending after the final hit target: `target`'s "char" grows, the "complete" banner grows,
  // and congrts_page follows 3 s later (scheduled under "game_complete_fun").
  void final_target_complete(NodeRef target, float char_scale);
  // Leaves play for the completion screen (both endings): closes any open view or container
  // view, hides "Box", "complete", "inventory" and the room, shows "AndroidComplete" on Android
  // and "GameComplete" elsewhere, reopens input, and saves the finished game as not resumable.
  void congrts_page();
  // Closes input for an ending (the final target's drop, the final view's ending animation)
  // until congrts_page: the controller's pending re-openings and the bar's are cancelled, and
  // any re-opening scheduled later (a flying icon landing, a late puzzle open_fun) keeps it shut.
  void lock_input_for_ending();
  // Resumes an ending the last run left unfinished: a save made after the final action (the final
  // target's drop, the final view's solve) and before the completion screen, when the run ended
  // in between. The ending then runs again, so the finished game still reaches its end.
  void finish_interrupted_ending();
  // Set by lock_input_for_ending until the completion screen shows.
  static inline bool ending_locked = false;
  // Set once the completion screen was reached in this run; rooms no longer mark the game as
  // resumable after it.
  static inline bool game_completed = false;
  // Register the operations above with the controller's class.
  static void bind_inventory(Binder<Global>& b);
  static void bind_ending(Binder<Global>& b);

  // ---- ads, promotion and web portal (Global_ads.cpp, Global_promo.cpp) -----------------------
  void skip_adfun();
  void skip_ad_alert_show();
  void ad_alert_hide();
  void popup_open();
  // The completion screen the open pop-up hides (its buttons would take taps through the
  // pop-up's backdrop), shown again when the pop-up closes; empty when it hides none.
  static inline std::string popup_covered_screen;
  // The ad controller file task, from its first location (the second is tried on failure).
  void check_website();
  void check_website_from(int val);
  // Called by the host page with its domain (bounded, control characters removed).
  void page_call(std::string domain);
  void play_web_ad();
  void gd_ads_calling();
  // The repeating fallback ad chain runs at most once per run.
  static inline bool gd_repeat_started = false;
  // Scene data: the ad controller file at the distribution service and at the maker's portal.
  std::string ad_controller_url;
  std::string ad_controller_portal_url;
  // Registers the operations and settings above with the controller's class.
  static void bind_ads(Binder<Global>& b);

  // ---- checked access ----------------------------------------------------------------------
  static bool flag_index_ok(int i) { return i >= 0 && i < kFlagCount; }
  // `where` names the node path and field for the log line.
  static bool get_flag(const FlagArray& arr, int i, std::string_view where);
  static bool set_flag(FlagArray& arr, int i, std::string_view where, bool value = true);
  // Child `i` of `parent`, or null with one error line when out of range.
  static SceneNode* child_at(SceneNode* parent, int i, std::string_view where);
  // The controller on the root of `n`'s tree (null when absent).
  static Global* find_global(const SceneNode& n);
  // A behaviour of class T on a referenced node (null when the node or behaviour is missing).
  template <class T>
  static T* on(const NodeRef& r) {
    return r ? r->get<T>() : nullptr;
  }

  // Restores every class-wide field to its default (registered as the class reset).
  static void reset_class_state();
  // The progress fields only (ResetData and a failed load).
  static void reset_progress();
  static SaveData capture_progress();
  static void apply_progress(const SaveData& d);

  // Whether the start-up load has run; SaveGame refuses to write before it.
  static inline bool save_loaded = false;
  // An unreadable save file could not be moved aside: saving stays off for this run.
  static inline bool save_blocked = false;
  // The file at the save path holds a record that decoded or that this run wrote (or there is
  // none), so the next save may keep it as the backup; false while a broken file sits there.
  static inline bool save_file_trusted = false;

 private:
  // Takes one item out of the bar and inv_arr without writing the file; false when refused.
  bool take_item_out(int remove_val);
  void note_save_result(const WriteResult& w);
  void box_change_fun();
  void quit_key();

  static inline std::string current_version = "Current version 0.0.56";
  static inline bool save_failing = false;  // inside a streak of failed saves (logs once)

  AudioManager* audio_manager();
  BehaviourRef<lk::AudioManager> audio_manager_;
  Vec3 rest_position_{};
  bool rest_captured_ = false;
  NodeRef box_node_, inventory_, pop_up_btn_, my_ita_, zoom_close_;

  friend class Title;
};

}  // namespace lk
