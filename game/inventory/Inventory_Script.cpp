#include "game/inventory/Inventory_Script.h"

#include <string>

#include "game/core/Custom_Script.h"
#include "game/core/Global.h"
#include "game/core/parse.h"
#include "game/core/show.h"
#include "game/inventory/HitScript.h"
#include "game/rooms/Container_Zoom.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

namespace {
bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
}  // namespace

void Inventory_Script::bind(Binder<Inventory_Script>& b) {
  b.op("repeat_inv_fun", &Inventory_Script::repeat_inv_fun)
      .op("game_complete_fun", &Inventory_Script::game_complete_fun)
      .op("congrts_page", &Inventory_Script::congrts_page);
  b.reset([] {
    Global = {};
    HitScript = {};
    char_scale = 0;
    game_end = false;
    final_target = {};
  });
}

lk::Global* Inventory_Script::global() {
  if (!Global) Global = G::find_global(node());
  return Global.get();
}

// ---- lifecycle ----------------------------------------------------------------------------

void Inventory_Script::on_first_frame() { global(); }

void Inventory_Script::on_frame() {
  if (BoxCollider* c = node().collider()) c->enabled = draggable();
}

bool Inventory_Script::draggable() const {
  if (node().name() == "0") return false;
  SceneNode* box = node().parent();
  SceneNode* column = box ? box->parent() : nullptr;
  Scene& s = scene();
  if (!down_btn_) down_btn_ = s.find("inventory/i_btn/ipanel_down");
  if (!up_btn_) up_btn_ = s.find("inventory/i_btn/ipanel_up");
  SceneNode* down = down_btn_.get();
  SceneNode* up = up_btn_.get();
  if (!column || !down || !up) return true;
  // Compared in the column's own space, where a box is about 1.2 units tall (one inverse for the
  // three points: world_to_local computes the same one each time). A world position is the
  // parent's world transform applied to the local one, so a parent shared by two of the points
  // (the column is the box's; the two buttons have one) is multiplied out once, to the same bits.
  const Affine2 column_world = column->world_transform();
  const Affine2 to_column = column_world.inverse();
  auto world_xy = [](const SceneNode& n, const Affine2* parent_world) {
    if (!n.parent()) return n.local_position.xy();
    return (parent_world ? *parent_world : n.parent()->world_transform()).apply(n.local_position.xy());
  };
  const Vec2 b = to_column.apply(world_xy(*box, box->parent() == column ? &column_world : nullptr));
  Affine2 buttons_world;
  const bool shared = down->parent() && down->parent() == up->parent();
  if (shared) buttons_world = down->parent()->world_transform();
  const Vec2 d = to_column.apply(world_xy(*down, shared ? &buttons_world : nullptr));
  const Vec2 u = to_column.apply(world_xy(*up, shared ? &buttons_world : nullptr));
  return b.x >= d.x + 2 || (b.y >= d.y && b.y < u.y);
}

// ---- pointer ------------------------------------------------------------------------------

void Inventory_Script::on_press(const PointerEvent& e) {
  pressed_ = false;
  if (G::menu_open || game_end) return;
  const std::optional<int> n = parse_flag_index(node().name(), node().path() + " Inventory_Script.drag_val");
  if (!n) return;
  dragging = true;
  drag_val = *n;
  if (!G::inner_open && open_container()) return;
  pressed_ = true;
  const Vec3 p = node().world_position();
  offset = {p.x - e.world.x, p.y - e.world.y, 0};
}

void Inventory_Script::on_drag(const PointerEvent& e) {
  if (!pressed_ || G::menu_open || (!dragging && !G::mouse_enabled)) return;
  node().set_world_position({e.world.x + offset.x, e.world.y + offset.y, node().world_position().z});
}

void Inventory_Script::on_cancel() {
  if (!pressed_) return;
  node().local_position = {0, 0, 0};
  end_release();
}

void Inventory_Script::on_trigger_enter(SceneNode& other) {
  if (!dragging || other.tag != "Finish") return;
  hitted = true;
  hit_node = &other;
}

void Inventory_Script::on_trigger_leave(SceneNode& other) {
  if (!dragging || other.tag != "Finish") return;
  if (hit_node.get() == &other) hitted = false;
}

void Inventory_Script::on_release(const PointerEvent&) {
  if (!pressed_) return;
  if (G::menu_open || (!dragging && !G::mouse_enabled)) {
    // The item never stays where a refused release left it.
    node().local_position = {0, 0, 0};
    return end_release();
  }
  hit = hit_complete = repeat_hit = false;
  HitScript = {};
  board = {};
  if (hitted && hit_node) {
    SceneNode& target = *hit_node;
    const std::string& name = target.name();
    if (has(name, "key_hit"))
      resolve_key(target);
    else if (has(name, "board"))
      resolve_single(target);
    else
      resolve_multi(target);
  }
  if (!hit) {
    node().local_position = {0, 0, 0};
    return end_release();
  }
  after_use();
  end_release();
}

void Inventory_Script::end_release() {
  pressed_ = false;
  dragging = false;
  hitted = false;
  hit_node = {};
}

// Steps after an accepted use: the completed look, the ending, the effect, the item's fate.
void Inventory_Script::after_use() {
  G* g = global();
  lk::HitScript* hs = HitScript.get();
  if (hit_complete && hs) {
    SceneNode* pnl = hs->panel();
    if (pnl && pnl->animation() && pnl->animation()->has_clips())
      hs->hide_show_fun(hs->Animation_Time);
    else
      hs->hide_show();
  }
  if (hit_complete && hs && hs->char_scale != 0 && !game_end) {
    char_scale = hs->char_scale;
    game_end = true;
    final_target = &hs->node();
    if (g)
      g->lock_input_for_ending();
    else
      G::mouse_enabled = false;
    if (g) {
      g->Stop_Sound("Bg_snd");
      // Scheduled on the controller with the target captured now: the ending must not depend on
      // this picture surviving, nor on which target a later drop names.
      invoke(g, &G::final_target_complete, 2.0f, final_target, char_scale);
    }
  }
  if (g)
    if (lk::Custom_Script* cs = g->Custom_Script.get(); cs && cs->hit_eff && hit_node) {
      cs->hit_eff->set_world_position(hit_node->world_position());
      if (ParticleEmitter* pe = cs->hit_eff->particles()) pe->play();
    }
  if (game_end || repeat_hit)
    node().local_position = {5000, 5000, 1000};
  else if (g)
    g->iobj_remove_fun(drag_val);
  if (g) g->SaveGame();
}

// ---- container items ----------------------------------------------------------------------

bool Inventory_Script::open_container() {
  const int k = Container_Zoom::container_of_item(drag_val);
  if (k == 0) return false;
  for (int c : Container_Zoom::container_clues(k)) G::seen_arr[size_t(c)] = true;
  dragging = false;
  G::current_inner_num = k;
  G::inner_open = true;
  G::current_inner_box = &node();
  Scene& s = scene();
  G* g = global();
  SceneNode* zc = g ? g->zoom_container.get() : nullptr;
  set_shown(s.find("Menu"), false);
  if (G::current_zoom != 0 && zc) set_shown(zc->find_child("zoom" + std::to_string(G::current_zoom)), false);
  set_shown(s.find("Bg" + std::to_string(G::current_bg)), false);
  set_shown(s.find("inventory/left_arw"), false);
  set_shown(s.find("inventory/right_arw"), false);
  if (zc) {
    set_shown(zc->find_child("zoom_close"), true);
    set_shown(zc->find_child("ibg"), true);
    set_shown(zc->find_child("inner" + std::to_string(k)), true);
  } else {
    log_error("Inventory_Script: no zoom container for container view " + std::to_string(k));
  }
  // Last: this picture receives the press, and hiding it ends the press with a cancel.
  node().set_active(false);
  return true;
}

// ---- named operations ---------------------------------------------------------------------

void Inventory_Script::repeat_inv_fun() { node().local_position = {0, 0, 0}; }

void Inventory_Script::game_complete_fun() {
  if (G* g = global()) g->final_target_complete(final_target, char_scale);
}

void Inventory_Script::congrts_page() {
  if (G* g = global()) g->congrts_page();
}

}  // namespace lk
