/*
 * Serves many differently named buttons with one press and release cycle. A press takes the guard,
 * keeps the scale and shrinks the button; the release closes Global::mouse_enabled, starts the
 * restoring tween, lets dispatch choose the action by node name, then schedules input and guard to
 * reopen and saves. Presses that end otherwise go through end_press_without_action. Children of a
 * number lock get no scale tween, and their release goes to the handler given to
 * set_number_lock_click.
 */
#include "game/rooms/Click_fun.h"

#include "game/core/Global.h"
#include "game/core/by_name.h"
#include "game/core/show.h"
#include "game/core/text_formats.h"
#include "game/rooms/Zoom_Touch.h"
#include "game/ui/press_guard.h"
#include "host/audio/audio.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

namespace {
// Kept in a function-local static, so the handler object exists from the first call on, whether
// that comes from installing it or from dispatch.
Click_fun::NumberLockClick& number_lock_click() {
  static Click_fun::NumberLockClick fn;
  return fn;
}
bool is_inventory_arrow(const std::string& n) { return n == "ipanel_down" || n == "ipanel_up"; }
}  // namespace

void Click_fun::set_number_lock_click(NumberLockClick fn) { number_lock_click() = std::move(fn); }

void Click_fun::bind(Binder<Click_fun>& b) {
  b.field("portal_url", &Click_fun::portal_url);
  b.op("clk_enab_fun", &Click_fun::clk_enab_fun);
  // The installed number-lock handler is not cleared here, so it outlives a reset.
  b.reset([] {
    Global = {};
    clk_enable = 0;
  });
}

void Click_fun::on_first_frame() { Global = G::find_global(node()); }

void Click_fun::on_press(const PointerEvent&) {
  // Comes before the checks, so a refused press lights the glow too; release and cancel therefore
  // hide it before they ask the guard.
  set_child_shown(node(), "glow", true);
  if (G::menu_open || !G::mouse_enabled || !guard_.take()) return;
  temp_scale = node().local_scale;
  if (parent_number_lock()) return;
  // With a number lock in the open view, "skip" acts on the press itself and does not shrink. Its
  // release finds no branch of that name in dispatch.
  if (node().name() == "skip" && view_has_number_lock()) {
    G* g = Global.get();
    SceneNode* view =
        g && g->zoom_container ? g->zoom_container->find("zoom" + std::to_string(G::current_zoom)) : nullptr;
    call_by_name(behaviour_named(view, "NumberLock"), "skip_fun", "Click_fun");
    return;
  }
  if (is_inventory_arrow(node().name()))
    node().local_scale = {1, 1, 1};
  else
    scene().tweens().scale(node(), pressed_scale(node().local_scale), 0.1f);
}

void Click_fun::on_release(const PointerEvent&) {
  const std::string& name = node().name();
  set_child_shown(node(), "glow", false);
  if (is_inventory_arrow(name) || name == "pop_up_btn") node().local_scale = {1, 1, 1};
  if (!guard_.end()) return;
  if (!G::mouse_enabled || (name == "skip" && G::zoom && !view_has_number_lock())) {
    end_press_without_action();
    return;
  }
  // Input is closed before the action runs, so a tap arriving during the action or the 0.2 s after
  // it is turned away.
  G::mouse_enabled = false;
  restore_scale();
  dispatch();
  G* g = Global.get();
  if (g)
    invoke(g, &G::mouse_enab_fun, 0.2f);
  else
    G::mouse_enabled = true;
  guard_.reopen_later(this);
  // Saved after dispatch, so whatever the action changed is already in place.
  if (g) g->SaveGame();
}

void Click_fun::on_cancel() {
  set_child_shown(node(), "glow", false);
  if (guard_.end()) end_press_without_action();
}

void Click_fun::on_destroy() { guard_.on_destroy(); }

void Click_fun::clk_enab_fun() { guard_.reopen(); }

// The order of the tests matters: the inventory arrows and "pop_up_btn" are matched before the
// parent lock, all other names after it. A button called "sound" under a number lock thus goes to
// the lock and does not touch the audio.
void Click_fun::dispatch() {
  G* g = Global.get();
  const std::string& name = node().name();
  const PlatformId platform = scene().platform_id();
  auto click = [g] {
    if (g) g->Play_Sound("Clk_snd");
  };
  if (name == "ipanel_down" || name == "ipanel_up") {
    node().local_scale = {1, 1, 1};
    click();
    call_by_name(g ? behaviour_named(g->box_add, "box_add") : nullptr,
                 name == "ipanel_down" ? "down_arw_fun" : "up_arw_fun", "Click_fun");
  } else if (name == "pop_up_btn") {
    node().local_scale = {1, 1, 1};
    click();
    if (g) g->popup_open();
  } else if (Behaviour* lock = parent_number_lock()) {
    if (number_lock_click())
      number_lock_click()(*lock, node());
    else
      log_warning(node().path() + " Click_fun: no number-lock receiver installed");
  } else if (name == "zoom_close") {
    log_debug(std::string("zoom_close") + text::bool_text(G::zoom));
    click();
    Zoom_Touch::zoom_close_fun(scene());
  } else if (name == "share") {
    click();
  } else if (name == "Web_logo") {
    open_address(portal_url);
  } else if (name == "Android_link") {
    if (g) open_address(g->android);
  } else if (name == "Walkthrough") {
    // On a platform that is neither a web page nor Android, no branch applies and the button runs
    // no action.
    if (platform == PlatformId::WebPage) {
      if (g) g->play_web_ad();
      if (g) open_address(g->walkthrough);
    } else if (platform == PlatformId::Android) {
      call_by_name(g ? behaviour_named(g->EMP_Script, "EMP_Script") : nullptr, "ShowRewardedAds", "Click_fun");
    }
  } else if (name == "sound") {
    AudioService* audio = scene().platform() ? scene().platform()->audio() : nullptr;
    SceneNode* off = node().find_child("off");
    // The child "off" doubles as the record of the paused state. When it is hidden, paused_now is
    // false, so the audio is paused and "off" is shown; the next release reverses both.
    const bool paused_now = shown(off);
    if (audio) audio->set_paused(!paused_now);
    set_shown(off, !paused_now);
  }
}

void Click_fun::open_address(const std::string& url) {
  // The platform opener only lets http/https addresses through; a web build opens a new tab.
  if (Platform* p = scene().platform()) p->open_url(url);
}

Behaviour* Click_fun::parent_number_lock() const { return behaviour_named(node().parent(), "NumberLock"); }

// The press gave lock children no tween, so there is nothing to undo for them. For the others the
// press tween is stopped first, since it may still be running after a quick release.
void Click_fun::restore_scale() {
  if (parent_number_lock()) return;
  scene().tweens().kill(node());
  scene().tweens().scale(node(), temp_scale, 0.1f);
}

// Leaves Global::mouse_enabled as it finds it, unlike the normal release, which closes it and
// schedules its reopening.
void Click_fun::end_press_without_action() {
  restore_scale();
  guard_.reopen_later(this);
}

bool Click_fun::view_has_number_lock() const {
  G* g = Global.get();
  if (!g || !g->zoom_container) return false;
  SceneNode* view = g->zoom_container->find("zoom" + std::to_string(G::current_zoom));
  // The view must also be active: current_zoom may still name a view that has been closed, and
  // such a view does not count.
  return view && view->active_in_hierarchy() && behaviour_named(view, "NumberLock");
}

}  // namespace lk
