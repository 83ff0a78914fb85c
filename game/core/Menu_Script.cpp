/*
 * Handles press, release and cancel for the menu buttons, telling them apart by node name. An
 * accepted press takes the shared guard and records the button's scale; the release then runs that
 * button's action, closes the input gate and saves the game. Timers started at the release give
 * back the guard and call mouse_enab_fun on Global. Releases that may not act go through
 * end_press_without_action, which neither touches the gate nor saves.
 */
#include "game/core/Menu_Script.h"

#include "game/core/Global.h"
#include "game/core/by_name.h"
#include "game/core/show.h"
#include "game/ui/Hints_Panel.h"
#include "host/log.h"
#include "host/platform.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

namespace {
constexpr float kSlide = 0.3f;
constexpr float kOpenX = 256, kClosedX = 639;
constexpr float kGuard = 0.3f;
constexpr float kPressScale = 0.1f;
}  // namespace

void Menu_Script::bind(Binder<Menu_Script>& b) {
  b.op("clk_enab_fun", &Menu_Script::clk_enab_fun).op("menu_closed", &Menu_Script::menu_closed);
  // These statics outlive the buttons, so a guard left at 1 would block presses in a later scene
  // without this reset.
  b.reset([] {
    Menu_Script::Global = {};
    Menu_Script::temp_scale = {0, 0, 0};
    Menu_Script::clk_enab = 0;
  });
}

// Inside this class the plain name Global means the static reference, so the type has to be
// written lk::Global.
lk::Global* Menu_Script::global() {
  if (!Global) Global = lk::Global::find_global(node());
  return Global.get();
}

bool Menu_Script::is(const char* name) const { return node().name() == name; }

// The flag is set before the search, so a node that is absent now stays null and is not looked for
// again. on, off and close are this button's own children; the other buttons are its siblings.
void Menu_Script::find_nodes() {
  if (nodes_found_) return;
  nodes_found_ = true;
  menu_ = scene().find("Menu");
  on_ = node().find_child("on");
  off_ = node().find_child("off");
  close_ = node().find_child("close");
  if (SceneNode* p = node().parent()) {
    walkthrough_ = p->find_child("Walkthrough");
    sfx_ = p->find_child("sfx_sound");
    bg_ = p->find_child("bg_sound");
  }
}

void Menu_Script::on_press(const PointerEvent&) {
  log_debug(std::string("click_fun") + (lk::Global::mouse_enabled ? "True" : "False"));
  if (clk_enab != 0 || !lk::Global::mouse_enabled) return;
  find_nodes();
  // Scaling back takes 0.1 s and the guard stays taken for 0.3 s, so the next accepted press reads
  // the full size, not a half-restored one.
  temp_scale = node().local_scale;
  clk_enab = 1;
  holding_ = true;
  if (is("Walkthrough"))
    scene().tweens().scale(node(), {temp_scale.x * 0.9f, temp_scale.y * 0.9f, temp_scale.z}, kPressScale);
}

void Menu_Script::end_press_without_action() {
  holding_ = false;
  if (is("Walkthrough")) scene().tweens().scale(node(), temp_scale, kPressScale);
  invoke(this, &Menu_Script::clk_enab_fun, kGuard);
}

void Menu_Script::on_cancel() {
  if (holding_ && clk_enab == 1) end_press_without_action();
}

void Menu_Script::on_release(const PointerEvent&) {
  // The guard is shared, so it can be 1 because of another button; holding_ shows that the press
  // belongs to this one.
  if (clk_enab != 1 || !holding_) return;
  if (!lk::Global::mouse_enabled) return end_press_without_action();
  lk::Global* g = global();
  if (!g) {
    log_error("Menu_Script: no Global on the root");
    return end_press_without_action();
  }
  Scene& s = scene();

  if (is("setting_btn")) {
    g->Play_Sound("Clk_snd");
    // A visible close child means the panel is open. When closing, menu_open stays true until
    // menu_closed runs after the slide, so this release still passes the check below and is saved.
    if (shown(close_)) {
      set_shown(close_, false);
      set_shown(on_, true);
      if (menu_) s.tweens().move_x(*menu_, kClosedX, kSlide);
      invoke(this, &Menu_Script::menu_closed, kSlide);
    } else {
      lk::Global::menu_open = true;
      if (menu_) s.tweens().move_x(*menu_, kOpenX, kSlide);
      set_shown(on_, false);
      set_shown(close_, true);
      set_shown(walkthrough_, true);
      set_shown(sfx_, true);
      set_shown(bg_, true);
    }
  }
  // With the panel closed the other three buttons do nothing; setting_btn has just set the flag if
  // it opened the panel.
  if (!lk::Global::menu_open) return end_press_without_action();

  holding_ = false;
  lk::Global::mouse_enabled = false;
  if (is("Walkthrough")) {
    if (s.platform_id() == PlatformId::WebPage) {
      // The platform opener takes http(s) addresses only and opens them in a new tab; the
      // configured text never becomes script.
      if (Platform* p = s.platform(); !p || !p->open_url(g->walkthrough))
        log_warning("Menu_Script: walkthrough address not opened");
    } else if (s.platform_id() != PlatformId::Android) {
      // No walkthrough video here: the game's own hints panel answers instead.
      if (Hints_Panel* h = Hints_Panel::of(node()))
        h->open_fun();
      else
        log_warning("Menu_Script: no hints panel in the scene");
    } else {
      call_by_name(behaviour_named(g->EMP_Script, "EMP_Script"), "ShowRewardedAds", "Menu_Script");
    }
    s.tweens().scale(node(), temp_scale, kPressScale);
  } else if (is("bg_sound")) {
    // The music state is read from the visible off child; no separate flag is written here.
    if (shown(off_)) {
      set_shown(off_, false);
      set_shown(on_, true);
      g->Play_Sound("Bg_snd");
    } else {
      set_shown(on_, false);
      set_shown(off_, true);
      g->Stop_Sound("Bg_snd");
    }
  } else if (is("sfx_sound")) {
    // Read before either child changes, because the flag and both children follow from this one
    // value.
    const bool turn_on = shown(off_);
    lk::Global::vfx_sound = turn_on;
    set_shown(turn_on ? off_ : on_, false);
    set_shown(turn_on ? on_ : off_, true);
  }
  invoke(g, &lk::Global::mouse_enab_fun, kGuard);
  invoke(this, &Menu_Script::clk_enab_fun, kGuard);
  g->SaveGame();
}

void Menu_Script::clk_enab_fun() { clk_enab = 0; }

void Menu_Script::menu_closed() {
  lk::Global::menu_open = false;
  // As a bound operation this can run before any press has looked up the nodes.
  find_nodes();
  set_shown(walkthrough_, false);
  set_shown(sfx_, false);
  set_shown(bg_, false);
}

}  // namespace lk
