#include "game/rooms/Bgmove.h"

#include <string>

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "game/rooms/room_helpers.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

void Bgmove::bind(Binder<Bgmove>& b) {
  b.op("clk_enab_fun", &Bgmove::clk_enab_fun);
  b.reset([] {
    Global = {};
    temp_bgscale = {0, 0, 0};
    bgmove_enable = 0;
  });
}

void Bgmove::on_first_frame() {
  Global = G::find_global(node());
  if (node().name().find("arw") != std::string::npos && node().sprite()) node().sprite()->sorting_order = 10;
}

void Bgmove::on_press(const PointerEvent&) {
  if (G::menu_open) return;
  log_debug(std::string("click_fun") + rooms::bool_text(G::mouse_enabled));
  if (bgmove_enable != 0 || !G::mouse_enabled) return;
  temp_bgscale = node().local_scale;
  bgmove_enable = 1;
  pressed_ = true;
  if (!rooms::parent_has_number_lock(node()))
    scene().tweens().scale(node(), rooms::pressed_scale(node().local_scale), 0.1f);
}

void Bgmove::on_release(const PointerEvent&) {
  if (bgmove_enable != 1 || !pressed_) return;
  pressed_ = false;
  if (!G::mouse_enabled) {
    end_press_without_move();
    return;
  }
  G* g = Global.get();
  G::mouse_enabled = false;
  bgmove_enable = 2;
  restore_scale();

  // The target is resolved before the current room is hidden: a bad passage keeps the player
  // where they are instead of leaving no room on screen.
  const int target = target_room();
  if (target != 0) {
    rooms::set_shown(scene().find("Bg" + std::to_string(G::current_bg)), false);
    G::current_bg = target;
    if (g) g->Play_Sound("Bgmove_snd");
    log_debug("current_bg" + std::to_string(G::current_bg));
    rooms::set_shown(scene().find("Bg" + std::to_string(G::current_bg)), true);
  }
  if (g)
    invoke(g, &G::mouse_enab_fun, 0.2f);
  else
    G::mouse_enabled = true;
  owns_guard_ = true;
  invoke(this, &Bgmove::clk_enab_fun, 0.2f);
}

void Bgmove::on_cancel() {
  if (bgmove_enable != 1 || !pressed_) return;
  pressed_ = false;
  end_press_without_move();
}

void Bgmove::on_destroy() {
  // The pending clk_enab_fun dies with this behaviour; reopen the guard it would have reopened.
  if (owns_guard_) bgmove_enable = 0;
}

void Bgmove::clk_enab_fun() {
  owns_guard_ = false;
  bgmove_enable = 0;
}

int Bgmove::target_room() const {
  const std::string& name = node().name();
  int n = 0;
  if (name == "left_arw") {
    n = G::left_bg_num;
  } else if (name == "right_arw") {
    n = G::right_bg_num;
  } else {
    const std::string w = rooms::where(node(), "Bgmove", "name");
    const std::optional<int> v = parse_int_logged(name.size() > 3 ? std::string_view(name).substr(3) : "", w);
    if (!v) return 0;
    n = *v;
  }
  if (n <= 0 || !scene().find("Bg" + std::to_string(n))) {
    log_error(node().path() + " Bgmove: no room \"Bg" + std::to_string(n) + "\" to move to; staying in room " +
              std::to_string(G::current_bg));
    return 0;
  }
  return n;
}

void Bgmove::restore_scale() {
  if (rooms::parent_has_number_lock(node())) return;
  scene().tweens().kill(node());
  scene().tweens().scale(node(), temp_bgscale, 0.1f);
}

void Bgmove::end_press_without_move() {
  bgmove_enable = 2;
  restore_scale();
  owns_guard_ = true;
  invoke(this, &Bgmove::clk_enab_fun, 0.2f);
}

}  // namespace lk
