#include "game/rooms/Click_fun.h"

#include "game/core/Global.h"
#include "game/rooms/Zoom_Touch.h"
#include "game/rooms/room_helpers.h"
#include "host/audio/audio.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

namespace {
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
  b.reset([] {
    Global = {};
    clk_enable = 0;
  });
}

void Click_fun::on_first_frame() { Global = G::find_global(node()); }

void Click_fun::on_press(const PointerEvent&) {
  rooms::set_child_shown(node(), "glow", true);
  if (G::menu_open || clk_enable != 0 || !G::mouse_enabled) return;
  temp_scale = node().local_scale;
  clk_enable = 1;
  pressed_ = true;
  if (rooms::parent_has_number_lock(node())) return;
  if (node().name() == "skip" && view_has_number_lock()) {
    G* g = Global.get();
    SceneNode* view =
        g && g->zoom_container ? g->zoom_container->find("zoom" + std::to_string(G::current_zoom)) : nullptr;
    rooms::call_op(view ? view->get_behaviour("NumberLock") : nullptr, "skip_fun", "Click_fun");
    return;
  }
  if (is_inventory_arrow(node().name()))
    node().local_scale = {1, 1, 1};
  else
    scene().tweens().scale(node(), rooms::pressed_scale(node().local_scale), 0.1f);
}

void Click_fun::on_release(const PointerEvent&) {
  const std::string& name = node().name();
  rooms::set_child_shown(node(), "glow", false);
  if (is_inventory_arrow(name) || name == "pop_up_btn") node().local_scale = {1, 1, 1};
  if (clk_enable != 1 || !pressed_) return;
  pressed_ = false;
  if (!G::mouse_enabled || (name == "skip" && G::zoom && !view_has_number_lock())) {
    end_press_without_action();
    return;
  }
  G::mouse_enabled = false;
  restore_scale();
  dispatch();
  G* g = Global.get();
  if (g)
    invoke(g, &G::mouse_enab_fun, 0.2f);
  else
    G::mouse_enabled = true;
  owns_guard_ = true;
  invoke(this, &Click_fun::clk_enab_fun, 0.2f);
  if (g) g->SaveGame();
}

void Click_fun::on_cancel() {
  rooms::set_child_shown(node(), "glow", false);
  if (clk_enable != 1 || !pressed_) return;
  pressed_ = false;
  end_press_without_action();
}

void Click_fun::on_destroy() {
  // The pending clk_enab_fun dies with this behaviour; reopen the guard it would have reopened.
  if (owns_guard_ || (pressed_ && clk_enable == 1)) clk_enable = 0;
}

void Click_fun::clk_enab_fun() {
  owns_guard_ = false;
  clk_enable = 0;
}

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
    rooms::call_op(g ? G::named(g->box_add, "box_add") : nullptr, name == "ipanel_down" ? "down_arw_fun" : "up_arw_fun",
                   "Click_fun");
  } else if (name == "pop_up_btn") {
    node().local_scale = {1, 1, 1};
    click();
    rooms::call_op(g, "popup_open", "Click_fun");
  } else if (rooms::parent_has_number_lock(node())) {
    Behaviour* lock = node().parent()->get_behaviour("NumberLock");
    if (number_lock_click())
      number_lock_click()(*lock, node());
    else
      log_warning(node().path() + " Click_fun: no number-lock receiver installed");
  } else if (name == "zoom_close") {
    log_debug(std::string("zoom_close") + rooms::bool_text(G::zoom));
    click();
    Zoom_Touch::zoom_close_fun(scene());
  } else if (name == "share") {
    click();
  } else if (name == "Web_logo") {
    open_address(portal_url);
  } else if (name == "Android_link") {
    if (g) open_address(g->android);
  } else if (name == "Walkthrough") {
    if (platform == PlatformId::WebPage) {
      rooms::call_op(g, "play_web_ad", "Click_fun");
      if (g) open_address(g->walkthrough);
    } else if (platform == PlatformId::Android) {
      rooms::call_op(g ? G::named(g->EMP_Script, "EMP_Script") : nullptr, "ShowRewardedAds", "Click_fun");
    }
  } else if (name == "sound") {
    AudioService* audio = scene().platform() ? scene().platform()->audio() : nullptr;
    SceneNode* off = node().find_child("off");
    const bool paused_now = rooms::shown(off);
    if (audio) audio->set_paused(!paused_now);
    rooms::set_shown(off, !paused_now);
  }
}

void Click_fun::open_address(const std::string& url) {
  // The platform opener only lets http/https addresses through; a web build opens a new tab.
  if (Platform* p = scene().platform()) p->open_url(url);
}

void Click_fun::restore_scale() {
  if (rooms::parent_has_number_lock(node())) return;
  scene().tweens().kill(node());
  scene().tweens().scale(node(), temp_scale, 0.1f);
}

void Click_fun::end_press_without_action() {
  restore_scale();
  owns_guard_ = true;
  invoke(this, &Click_fun::clk_enab_fun, 0.2f);
}

bool Click_fun::view_has_number_lock() const {
  G* g = Global.get();
  if (!g || !g->zoom_container) return false;
  SceneNode* view = g->zoom_container->find("zoom" + std::to_string(G::current_zoom));
  return view && view->active_in_hierarchy() && view->get_behaviour("NumberLock");
}

}  // namespace lk
