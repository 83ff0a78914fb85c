/*
 * Runs the root canvas controller: it registers fields and operations by name, brings the saved
 * game in on the first frame, and then brings the screen in line with the class-wide state on
 * every frame. Start-up first finds the nodes that later steps use, then settles the save state,
 * and only after that shows the title and asks for ads. Progress travels as one SaveData value
 * between the static arrays and its users, and a default-made SaveData doubles as the reset.
 * Sound, effects and flag access are small services for other behaviours; a missing node or bad
 * index makes them do nothing or log a line.
 */
#include "game/core/Global.h"

#include <utility>

#include "game/core/AudioManager.h"
#include "game/core/Custom_Script.h"
#include "game/core/by_name.h"
#include "game/core/random.h"
#include "game/rooms/Zoom_Touch.h"
#include "host/audio/audio.h"
#include "host/io/save_store.h"
#include "host/log.h"
#include "host/platform.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

namespace {

// Android matches the screen's height. Elsewhere a window wider than the reference matches the
// height too, so the reference area's top and bottom controls stay on screen and the sides gain
// room; any other window matches the width.
void fit_canvas(Scene& s) {
  Viewport& v = s.viewport();
  // Compares the two aspect ratios by cross-multiplying, so a window of height zero causes no
  // division by zero. Against a 1280x720 reference, for example, a 1600x720 window gives 1152000 >
  // 921600 and counts as wider.
  const bool wider = float(v.width) * v.reference.y > float(v.height) * v.reference.x;
  // Groups as (Android || wider) ? 1 : 0, so a tall, narrow Android screen still matches the
  // height.
  v.match = s.platform_id() == PlatformId::Android || wider ? 1.f : 0.f;
}

}  // namespace

void Global::bind(Binder<Global>& b) {
  b.field("walkthrough", &Global::walkthrough)
      .field("youtube", &Global::youtube)
      .field("android", &Global::android)
      .field("instruction", &Global::instruction)
      .field("testing", &Global::testing)
      .field("Canvas", &Global::Canvas)
      .field("MyScreenShot", &Global::MyScreenShot)
      .field("zoom_container", &Global::zoom_container)
      .field("Zoom_Touch", &Global::Zoom_Touch)
      .field("box_add", &Global::box_add)
      .field("EMP_Script", &Global::EMP_Script)
      .field("My_Ads", &Global::My_Ads)
      .field("iBox", &Global::iBox)
      .field("obj_coll_eff", &Global::obj_coll_eff)
      .field("BlueStar_eff", &Global::BlueStar_eff)
      .field("Boxes", &Global::Boxes)
      .field("Custom_Script", &Global::Custom_Script)
      .field("inst_txt", &Global::inst_txt)
      .field("tween_mc", &Global::tween_mc)
      .field("testing_mc", &Global::testing_mc)
      .field("game_type", &Global::game_type)
      .field("Move_effect_template", &Global::Move_effect_template);
  // Class-wide values a walkthrough may check (expect-value / Global.mouse_enabled true).
  b.state("mouse_enabled", &Global::mouse_enabled)
      .state("Score", &Global::Score)
      .state("current_bg", &Global::current_bg)
      .state("zoom", &Global::zoom)
      .state("current_zoom", &Global::current_zoom);
  b.op("mouse_enab_fun", &Global::mouse_enab_fun)
      .op("SaveGame", &Global::SaveGame)
      .op("testing_disable", &Global::testing_disable)
      .op("shake_effect", &Global::shake_effect)
      .op("Play_Sound", &Global::Play_Sound)
      .op("Stop_Sound", &Global::Stop_Sound)
      .op("test_fun", &Global::test_fun)
      .op("open_eff_fun", &Global::open_eff_fun)
      .op("obj_col_eff_fun", &Global::obj_col_eff_fun)
      .op("box_change_fun", &Global::box_change_fun);
  bind_ads(b);
  bind_inventory(b);
  bind_ending(b);
  // The resets registered by bind_ads and bind_ending cover gd_repeat_started,
  // popup_covered_screen, game_completed and ending_locked, which reset_class_state leaves out.
  b.reset(&Global::reset_class_state);
}

void Global::reset_class_state() {
  reset_progress();
  current_bg = 1;
  left_bg_num = right_bg_num = 0;
  current_zoom = 1;
  zoom = inner_open = false;
  current_inner_num = 0;
  current_inner_box = NodeRef();
  mouse_enabled = true;
  menu_open = false;
  tween_val = remove_iobj = 0;
  i_box_move = true;
  ibox_pos = {0, 0, 0};
  ss_scale = 1;
  screen_fit = 0.01f;
  Bg_Entered = false;
  play_started = false;
  gate_closings = 0;
  vfx_sound = true;
  Score = 500;
  game_name = "marrowtide_template_v56";
  inner_arr = {};
  website_name = "marrowtide.example";
  web_package = "M7T_marrowtide";
  ad_json = popup_loaded = false;
  popup_current_level = 2;
  popup_json_url.clear();
  my_ads_approved = my_Ita_ads_loaded = my_Bta_ads_loaded = false;
  ad_alert_val = false;
  myad_json_url.clear();
  my_bta_ad_arr.clear();
  my_ita_ad_arr.clear();
  // Puts saving back to its state before start-up: SaveGame refuses to write until on_first_frame
  // sets save_loaded again.
  save_loaded = false;
  save_blocked = false;
  save_file_trusted = false;
  save_failing = false;
  current_version = "Current version 0.0.56";
}

// The defaults are SaveData's member initialisers: flags clear, four zeros in inv_arr, resume
// false.
void Global::reset_progress() { apply_progress(SaveData{}); }

// Returns a snapshot by value, so later play does not alter it. A new progress field must be added
// both here and in apply_progress, or it is lost in one direction.
Global::SaveData Global::capture_progress() {
  SaveData d;
  d.hit_arr = hit_arr;
  d.obj_eff_arr1 = obj_eff_arr1;
  d.obj_arr = obj_arr;
  d.seen_arr = seen_arr;
  d.code_arr = code_arr;
  d.door_arr = door_arr;
  d.inv_arr = inv_arr;
  d.resume = resume;
  return d;
}

void Global::apply_progress(const SaveData& d) {
  hit_arr = d.hit_arr;
  obj_eff_arr1 = d.obj_eff_arr1;
  obj_arr = d.obj_arr;
  seen_arr = d.seen_arr;
  code_arr = d.code_arr;
  door_arr = d.door_arr;
  inv_arr = d.inv_arr;
  resume = d.resume;
}

// ---- lifecycle ----------------------------------------------------------------------------

void Global::on_first_frame() {
  Scene& s = scene();
  const PlatformId pid = s.platform_id();

  box_node_ = s.find("Box");
  inventory_ = s.find("inventory");
  pop_up_btn_ = s.find("inventory/pop_up_btn");
  my_ita_ = s.find("My_Ads/My_Ita");
  if (zoom_container) zoom_close_ = zoom_container->find("zoom_close");
  // shake_effect puts the canvas back to this position before each shake.
  rest_position_ = node().local_position;
  rest_captured_ = true;

  if (box_node_) {
    ibox_pos = box_node_->local_position;
    box_node_->set_active(false);
  }
  if (inventory_) inventory_->set_active(false);
  if (inst_txt && inst_txt->text()) inst_txt->text()->text = instruction;

  // Only a missing file and a missing backup mean "no game yet"; anything else goes through
  // LoadGame, which restores the backup or sets an unreadable file aside instead of letting
  // defaults be written over it.
  const std::string path = save_path();
  if (path.empty()) {
    // Without a data folder the run plays unsaved. Saves stay off for the whole run even if the
    // folder turns up later: the fresh progress of this run must not replace a save there.
    log_error("no data folder: progress is not saved in this run");
    save_blocked = true;
  } else {
    remove_stale_temp_files(path);
    if (save_file_exists(path) || save_file_exists(backup_path(path))) LoadGame();
  }
  if (save_loaded || save_blocked) {
    log_debug("load game");
  } else {
    log_debug("save file not exist");
    // Both flags have to be set before SaveGame: it refuses to write while save_loaded is false,
    // and with no file at the path there is no broken content that could be kept as the backup.
    save_loaded = true;
    save_file_trusted = true;
    SaveGame();
  }
  // Covers the blocked case too, which arrives here with save_loaded still false; from now on
  // save_blocked alone keeps such a run from writing.
  save_loaded = true;

  if (testing)
    if (SceneNode* t = s.find("Title/Test_Btn")) t->set_active(true);
  if (SceneNode* v = s.find("Title/version"); v && v->text()) v->text()->text = current_version;
  if (SceneNode* black = s.find("black")) black->set_active(false);
  if (SceneNode* title = s.find("Title")) title->set_active(true);

  // Has to follow the lookup of "Box" above, since the skin is put on box_node_ only when that is
  // set.
  box_change_fun();

  if (pid == PlatformId::WebPage) {
    check_website();
  } else if (pid == PlatformId::Android) {
    if (SceneNode* n = s.find("inventory/Web_logo")) n->set_active(false);
    if (SceneNode* n = s.find("inventory/Android_link")) n->set_active(false);
  }

  call_by_name(behaviour_named(EMP_Script, "EMP_Script"), "load_ads", "Global");
}

void Global::on_frame() {
  fit_canvas(scene());  // every frame from the first: the window may change size
  // Per-frame updates run before tweens, so during a press animation of "zoom_close" the tween's
  // value is what is drawn; the forced scale holds again from the frame after it ends.
  if (zoom || inner_open) {
    if (pop_up_btn_) pop_up_btn_->set_active(false);
    if (zoom_close_) {
      zoom_close_->local_scale = {100, 100, 1};
      zoom_close_->set_active(true);
    }
  } else {
    // The button shows only with a room entered, the pop-up loaded and testing off. As this is set
    // again on every frame, a change made to the button elsewhere lasts until the next update at
    // most.
    if (pop_up_btn_) pop_up_btn_->set_active(Bg_Entered && popup_loaded && !testing);
    if (zoom_close_) zoom_close_->set_active(false);
  }
  if (Bg_Entered && my_ita_) my_ita_->set_active(false);
  if (scene().input().back_went_down()) quit_key();
}

void Global::quit_key() { call_by_name(behaviour_named(EMP_Script, "EMP_Script"), "Quit_fun", "Global"); }

// ---- shared operations --------------------------------------------------------------------

bool Global::condition_check(int val1, int val2) {
  int count = 0;
  // Does not stop at the first unset flag, so each index outside the range logs its own line. For
  // (103, 3) it reads 103, 104 and 105; the last is refused, the count reaches 2 at best and the
  // result is false.
  for (int i = 0; i < val2; ++i)
    if (get_flag(hit_arr, val1 + i, "Global.condition_check hit_arr")) ++count;
  return count >= val2;
}

void Global::Shuffle_int_Array(std::vector<int>& suff_arr) {
  const int n = int(suff_arr.size());
  // Drawing from the whole array is what makes the result biased: three elements give 27 equally
  // likely draw sequences, which cannot spread evenly over 6 orders.
  for (int i = 0; i < n; ++i) std::swap(suff_arr[size_t(i)], suff_arr[size_t(random_range(0, n))]);
}

void Global::mouse_enab_fun() {
  if (SceneNode* blur = node().find_child("blur_mc")) blur->set_active(false);
  // During an ending the blur still goes away but input stays shut; congrts_page opens it again.
  if (!ending_locked) mouse_enabled = true;
}

// ---- sound --------------------------------------------------------------------------------

AudioManager* Global::audio_manager() {
  if (AudioManager* m = audio_manager_.get()) return m;
  // The first sound player in tree order; looked up once and kept.
  std::vector<SceneNode*> stack{&scene().root()};
  while (!stack.empty()) {
    SceneNode* n = stack.back();
    stack.pop_back();
    if (AudioManager* m = n->get<AudioManager>()) {
      audio_manager_ = m;
      return m;
    }
    // Children are pushed last to first so that the first child is popped next, which gives tree
    // order: a node, then its first child's whole branch, then the second child's.
    for (size_t i = n->child_count(); i-- > 0;) stack.push_back(n->child(i));
  }
  // A failed search is not remembered, so a later call walks the tree again and can find a player
  // added since.
  return nullptr;
}

void Global::Play_Sound(std::string snd_name) {
  Platform* p = scene().platform();
  AudioService* a = p ? p->audio() : nullptr;
  // A sound asked for during the pause is dropped, not queued for later.
  if (a && a->paused()) return;
  if (snd_name != "Bg_snd" && !vfx_sound) return;
  if (AudioManager* m = audio_manager()) m->Play_Sound(std::move(snd_name));
}

void Global::Stop_Sound(std::string snd_name) {
  if (AudioManager* m = audio_manager()) m->Stop_Sound(std::move(snd_name));
}

// ---- overlay and effects ------------------------------------------------------------------

void Global::test_fun(std::string zoomnum, bool clue, std::string remove, int hint) {
  if (!testing_mc) return;
  // Outside testing, a call also hides an overlay that was left showing.
  if (!testing) {
    testing_mc->set_active(false);
    return;
  }
  auto set_text = [&](const char* child, std::string t) {
    if (SceneNode* n = testing_mc->find(child); n && n->text()) n->text()->text = std::move(t);
  };
  if (SceneNode* v = testing_mc->find("view")) v->set_active(zoom);
  if (zoom) {
    set_text("zoom", "Zoom-" + zoomnum);
    set_text("clue", std::string("Clue-") + (clue ? "True" : "False"));
    set_text("i_remove", "Remove-" + remove);
    set_text("hint", "Hint-" + std::to_string(hint));
  } else {
    set_text("zoom", "");
    // With no view open, zoomnum is shown as the hint text: "5" gives "Hint Showing-5", and the
    // other three arguments are ignored.
    set_text("clue", "Hint Showing-" + zoomnum);
    set_text("i_remove", "");
    set_text("hint", "");
  }
  testing_mc->set_active(true);
}

void Global::testing_disable() {
  if (SceneNode* t = scene().find("Title/Test_Btn")) t->set_active(false);
  // Clearing this also lets on_frame show the pop-up button once its other conditions hold.
  testing = false;
  if (testing_mc) testing_mc->set_active(false);
}

namespace {
void burst_at(const NodeRef& emitter, SceneNode* at) {
  if (!emitter || !at) return;
  // The emitter is one shared node, so it is moved to the target before it plays; a second burst
  // moves the same emitter on.
  emitter->set_world_position(at->world_position());
  if (ParticleEmitter* pe = emitter->particles()) pe->play();
}
}  // namespace

void Global::open_eff_fun(SceneNode* n) {
  // The lk:: prefix is needed because the member Custom_Script hides the class of that name inside
  // Global.
  if (lk::Custom_Script* cs = Custom_Script.get()) burst_at(cs->open_eff, n);
}

void Global::obj_col_eff_fun(SceneNode* n) {
  if (lk::Custom_Script* cs = Custom_Script.get()) burst_at(cs->obj_col_eff, n);
}

void Global::shake_effect() {
  // Every shake starts from the rest position and ends there, so overlapping shakes can never
  // leave the canvas displaced.
  if (!rest_captured_) {
    rest_position_ = node().local_position;
    rest_captured_ = true;
  }
  // The running shake is removed before the position is restored; otherwise it would go on moving
  // the node alongside the new one.
  scene().tweens().kill(node());
  node().local_position = rest_position_;
  scene().tweens().shake_position(node(), 0.5f, {0.1f, 0.1f, 0}, 10, 90, false, true);
  if (Platform* p = scene().platform()) p->vibrate();
}

void Global::box_change_fun() {
  lk::Custom_Script* cs = Custom_Script.get();
  if (!cs) return;
  // One draw serves both nodes, so "Box" and iBox carry the same skin. The draw is an index from 0
  // to 5: 2, for instance, picks box_sprite3.
  const std::string& skin = cs->box_sprite(random_range(0, 6));
  if (box_node_) box_node_->add_sprite().picture = skin;
  if (iBox) iBox->add_sprite().picture = skin;
}

// ---- checked access -----------------------------------------------------------------------

bool Global::get_flag(const FlagArray& arr, int i, std::string_view where) {
  if (flag_index_ok(i)) return arr[size_t(i)];
  log_error(std::string(where) + ": flag number " + std::to_string(i) + " is outside 0...104");
  return false;
}

// The result tells whether the index was valid, not whether the flag changed: setting a flag that
// is already set also returns true.
bool Global::set_flag(FlagArray& arr, int i, std::string_view where, bool value) {
  if (flag_index_ok(i)) {
    arr[size_t(i)] = value;
    return true;
  }
  log_error(std::string(where) + ": flag number " + std::to_string(i) + " is outside 0...104");
  return false;
}

// A null parent and a bad index end in the same log line, with "?" as the path of a null parent,
// so callers need to test only the result.
SceneNode* Global::child_at(SceneNode* parent, int i, std::string_view where) {
  if (parent && i >= 0 && size_t(i) < parent->child_count()) return parent->child(size_t(i));
  log_error(std::string(where) + ": child " + std::to_string(i) + " of \"" + (parent ? parent->path() : "?") +
            "\" does not exist");
  return nullptr;
}

Global* Global::find_global(const SceneNode& n) {
  // The cast is there only to reach the non-const root(); nothing is changed here. Only the root
  // node itself is examined, so a controller placed deeper in the tree is not found.
  SceneNode* root = const_cast<SceneNode&>(n).root();
  return root ? root->get<Global>() : nullptr;
}

}  // namespace lk
