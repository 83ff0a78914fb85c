// A small scene with the nodes the game core needs, built in code, plus recording stand-ins for
// behaviours of later areas (the ad service, the pop-up carousel) and a tap-to-operation button.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/AudioManager.h"
#include "game/core/Custom_Script.h"
#include "game/core/Global.h"
#include "game/core/Menu_Script.h"
#include "game/core/Title.h"
#include "game/core/random.h"
#include "game/register.h"
#include "host/audio/null_audio.h"
#include "host/audio/synth.h"
#include "host/backend/headless/headless.h"
#include "host/io/save_store.h"
#include "host/log.h"
#include "host/scene/registry.h"
#include "host/services/page_bridge.h"

namespace lk::test {

// Stand-in for the ad service: records the operations the core calls on it by name.
class EMP_Script : public Behaviour {
 public:
  // Static, so the record is shared by all instances and outlives the scene. The reset hook in
  // bind() empties it, which keeps calls from leaking into the next test or run.
  static inline std::vector<std::string> calls;
  void load_ads() { calls.push_back("load_ads"); }
  void Quit_fun() { calls.push_back("Quit_fun"); }
  void ShowRewardedAds() { calls.push_back("ShowRewardedAds"); }
  // The strings are the names by which operations are called, so they must match the callers
  // exactly; a method without an entry here cannot be reached by name.
  static void bind(Binder<EMP_Script>& b) {
    b.op("load_ads", &EMP_Script::load_ads).op("Quit_fun", &EMP_Script::Quit_fun);
    b.op("ShowRewardedAds", &EMP_Script::ShowRewardedAds);
    b.reset([] { calls.clear(); });
  }
};

// Stand-in for the pop-up carousel.
class swipe : public Behaviour {
 public:
  static inline int pos_set_calls = 0;
  void pos_set() { ++pos_set_calls; }
  static void bind(Binder<swipe>& b) {
    b.op("pos_set", &swipe::pos_set);
    b.reset([] { pos_set_calls = 0; });
  }
};

// A control bound to an operation, called on release (what scene data binds to the title).
class TapOp : public Behaviour {
 public:
  OpBinding target;
  void on_release(const PointerEvent&) override { target.call(); }
};

// Notes the name of each page function instead of running it, so a test can check what the game
// asked of the web page.
class RecordingPage : public PageBridge {
 public:
  std::vector<std::string> calls;
  void call(const char* fn) override { calls.emplace_back(fn); }
};

// build() makes one clip and one sound entry per name. The pair that differs only in case is
// needed by the test for exact name matching.
inline const char* const kSoundNames[] = {"Bg_snd", "Clk_snd", "clk_snd", "Dooropen_snd", "objtake_snd"};

// SetUp() prepares classes, log, random numbers and services but no scene. A test therefore calls
// boot(), reboot(), or build() and a start of its own before it touches the controller or a node.
class CoreFixture : public ::testing::Test {
 protected:
  explicit CoreFixture(PlatformId id = PlatformId::Other) : host(id) {}

  void SetUp() override {
    register_game_classes();
    register_class<EMP_Script>("EMP_Script");
    register_class<swipe>("swipe");
    register_class<TapOp>("TapOp");
    Registry::instance().reset_class_state();
    clear_log();
    set_log_echo(false);
    // A fixed seed makes random choices, such as the box skin, the same each time a test runs.
    seed_game_rng(1234);
    host.platform().audio_service = &audio;
    host.platform().page_bridge = &page;
  }
  void TearDown() override { set_log_echo(true); }

  // Builds the core's scene into the current scene (call again after host.restart()).
  void build() {
    Scene& s = host.scene();
    SceneNode& root = s.root();
    global = &root.add<Global>();
    root.add_child("blur_mc");

    SceneNode& box = root.add_child("Box");
    box.local_position = {3, -2, 0};
    SceneNode& inv = root.add_child("inventory");
    for (const char* n : {"Web_logo", "Android_link", "pop_up_btn", "Boxes"}) inv.add_child(n);
    root.add_child("My_Ads").add_child("My_Ita");
    root.add_child("black");

    SceneNode& title = root.add_child("Title");
    title.set_active(false);
    title.add<Title>();
    title.add_child("Test_Btn").set_active(false);
    title.add_child("version").add_text();
    SceneNode& page_node = title.add_child("Play_Page");
    page_node.add_child("Resume");
    page_node.add_child("Alert").set_active(false);
    // button() looks the "Title" node up in the scene, so that node must already exist here.
    // Centres 200 apart with 80-wide colliders leave a gap of 120, so a tap can hit only one
    // button.
    button(page_node, "Play", {-400, 0}, "Title", "play_fun");
    button(page_node, "Continue", {-200, 0}, "Title", "resume_fun");
    button(page_node, "Help", {0, 0}, "Title", "inst_fun");
    button(page_node, "AlertOk", {200, 0}, "Title", "alert_cancel_fun");
    title.add_child("inst").set_active(false);
    title.add_child("ProgressBar");

    SceneNode& popup = root.add_child("Game_Popup");
    popup.set_active(false);
    popup.add_child("Scroll View").add_child("Viewport").add_child("Content").add<swipe>();

    SceneNode& menu = root.add_child("Menu");
    menu.set_active(false);
    menu.local_position = {639, 0, 0};
    menu_button(menu, "setting_btn", 0, {"on", "close"});
    menu_button(menu, "Walkthrough", -100, {});
    menu_button(menu, "sfx_sound", -200, {"on", "off"});
    menu_button(menu, "bg_sound", -300, {"on", "off"});
    // Hides all entries but the settings button. find() returns a pointer that is used unchecked,
    // so these names must match the ones created just above.
    for (const char* n : {"Walkthrough", "sfx_sound", "bg_sound"}) menu.find(n)->set_active(false);
    for (const char* n : {"setting_btn/close", "sfx_sound/off", "bg_sound/off"}) menu.find(n)->set_active(false);

    root.add_child("Bg1").set_active(false);

    SceneNode& zc = root.add_child("zoom_container");
    zc.add_child("zoom_close").set_active(false);
    global->zoom_container = &zc;

    SceneNode& tm = root.add_child("testing_mc");
    tm.set_active(false);
    tm.add_child("view");
    for (const char* n : {"zoom", "clue", "i_remove", "hint"}) tm.add_child(n).add_text();
    global->testing_mc = &tm;

    SceneNode& it = root.add_child("inst_txt");
    it.add_text();
    global->inst_txt = &it;
    global->instruction = "Find the way out.";
    global->walkthrough = "https://walkthrough.example/game";

    SceneNode& ibox = root.add_child("iBox");
    ibox.set_active(false);
    for (int i = 0; i < 12; ++i) ibox.add_child("pic" + std::to_string(i));
    global->iBox = &ibox;

    SceneNode& cs_node = root.add_child("Custom");
    Custom_Script& cs = cs_node.add<Custom_Script>();
    cs.box_sprite1 = "box1";
    cs.box_sprite2 = "box2";
    cs.box_sprite3 = "box3";
    cs.box_sprite4 = "box4";
    cs.box_sprite5 = "box5";
    cs.box_sprite6 = "box6";
    cs.cursor_arr = {"cursor_normal", "cursor_spot"};
    cs.hotSpot = {2, 3};
    SceneNode& eff = root.add_child("open_eff");
    // Only the opening effect gets an emitter. The other effect is left unset, and the controller
    // test relies on that when it expects nothing to happen.
    eff.add_particles();
    cs.open_eff = &eff;
    global->Custom_Script = &cs;

    SceneNode& emp = root.add_child("EMP");
    emp.add<EMP_Script>();
    global->EMP_Script = &emp;

    SceneNode& snd = root.add_child("Sound");
    AudioManager& am = snd.add<AudioManager>();
    for (const char* n : kSoundNames) {
      SynthRecipe r;
      r.length = 2;
      audio.load_clip(n, synth_render(r));
      // The name serves as both sound and clip name. The first flag is true for "Bg_snd" alone,
      // and the music test expects that channel to loop.
      am.sounds.push_back({n, n, 1, 1, std::string(n) == "Bg_snd", false});
    }
  }

  // build() + start + the first frames (start-up sequence and the title's first frame).
  void boot() {
    build();
    host.start();
    host.step(2);
  }
  // A second run of the program on the same platform and data folder.
  void reboot() {
    // The order matters: the old scene goes first, then the static state, then the sounds, and
    // only then is the new scene built. The random sequence is not restarted, so a second run can
    // draw differently from the first.
    host.restart();
    Registry::instance().reset_class_state();
    // Assigned in place because the platform holds the address of this object. The clips are lost
    // with the old value, and build() loads them again.
    audio = NullAudio();
    boot();
  }

  std::string save_path() const { return global->save_path(); }
  // Gives a reference, so use it for nodes that must exist; host.find() returns a pointer that can
  // be tested for null.
  SceneNode& n(std::string_view path) { return host.node(path); }
  // Looks at the parents too. Right after build(), "Title/Play_Page" is active itself but not
  // shown, because "Title" is off.
  bool shown(std::string_view path) { return host.node(path).active_in_hierarchy(); }

  HeadlessHost host;
  NullAudio audio;
  RecordingPage page;
  // Null until build() runs and replaced by each later build(), so a copy kept across reboot()
  // points into the old scene.
  Global* global = nullptr;

 private:
  // Adds a tappable node whose release calls the named operation. The target node is looked up
  // now, not at the tap, so it has to be in the scene before the button.
  void button(SceneNode& parent, const char* name, Vec2 at, const char* behaviour, const char* op) {
    SceneNode& b = parent.add_child(name);
    b.local_position = {at.x, at.y, 0};
    b.add_collider().size = {80, 80};
    TapOp& t = b.add<TapOp>();
    t.target.node = host.scene().find(behaviour);
    t.target.behaviour = behaviour;
    t.target.operation = op;
  }
  // Unlike button(), this binds no operation: the Menu_Script on the node handles the input. The
  // children are the pictures for its states, such as "on" and "off", and build() decides which of
  // them start hidden.
  void menu_button(SceneNode& menu, const char* name, float y, std::vector<const char*> children) {
    SceneNode& b = menu.add_child(name);
    b.local_position = {0, y, 0};
    b.add_collider().size = {80, 80};
    b.add<Menu_Script>();
    for (const char* c : children) b.add_child(c);
  }
};

}  // namespace lk::test
