/*
 * Rebuilds a target's look from the placed-item flags in Global and plays the reactions to a drop.
 * The first frame treats single-slot and multi-slot targets separately, but both finish a
 * completed target through completed_tail, which ends in hide_show. The remaining operations run
 * parts of that change after a delay, slide a placed piece into position, or answer questions
 * about slots and accepted numbers.
 */
#include "game/inventory/HitScript.h"

#include <string_view>

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "game/core/show.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

namespace {
// Switches only the picture; the node's active state is untouched, so an empty slot can still
// offer its collider.
void show_sprite(SceneNode* n, bool on) {
  if (n && n->sprite()) n->sprite()->enabled = on;
}
}  // namespace

void HitScript::bind(Binder<HitScript>& b) {
  b.field("hit_arr", &HitScript::hit_arr)
      .field("hide_arr", &HitScript::hide_arr)
      .field("show_arr", &HitScript::show_arr)
      .field("Panel_Active", &HitScript::Panel_Active)
      .field("Hit_Type", &HitScript::Hit_Type)
      .field("Animation_Time", &HitScript::Animation_Time)
      .field("Saw_Another_Hint", &HitScript::Saw_Another_Hint)
      .field("char_scale", &HitScript::char_scale)
      .field("Board_val", &HitScript::Board_val)
      .field("Hit_move_type", &HitScript::Hit_move_type);
  b.op("hide_show", &HitScript::hide_show)
      .op("hide_show_fun", &HitScript::hide_show_fun)
      .op("object_mc_visible_fun", &HitScript::object_mc_visible_fun)
      .op("call_fun", &HitScript::call_fun)
      .op("hit_obj_anim", &HitScript::hit_obj_anim);
  b.reset([] { hit_move_disX = hit_move_disY = 0; });
}

// ---- lifecycle ----------------------------------------------------------------------------

void HitScript::on_first_frame() {
  if (Board_val == 0) {
    // Only used in log lines: an unreadable name leaves it 0 rather than stopping the set-up.
    const std::string& name = node().name();
    // Skips the five letters of "board": "board12" gives 12. Names of five characters or fewer
    // have nothing left to read.
    if (name.size() > 5) Board_val = parse_int(std::string_view(name).substr(5)).value;
  }
  SceneNode* pnl = panel();
  BoxCollider* own = node().collider();
  if (hit_arr.empty()) {
    log_error(node().path() + " HitScript.hit_arr: no accepted item; the target stays closed");
    // With no accepted number no item could ever fit, so the target stops offering itself.
    if (own) own->enabled = false;
    return;
  }
  const std::string where = node().path() + " HitScript.hit_arr";

  if (hit_arr.size() == 1) {
    const int n = hit_arr[0];
    // Hidden in both cases; for a completed target with Panel_Active set, hide_show turns the
    // piece on again later.
    show_sprite(slot(n), false);
    if (!G::get_flag(G::hit_arr, n, where)) {
      set_shown(pnl, true);
      set_shown(node().find_child("object"), false);
      if (own) own->trigger = true;
      node().tag = "Finish";
      return;
    }
    // Has to precede completed_tail, because hide_show may reactivate the panel and hiding it
    // afterwards would undo that.
    set_shown(pnl, false);
    completed_tail();
    return;
  }

  // With several slots, each empty slot takes its own drop, so the collider of the whole target is
  // switched off.
  if (own) own->enabled = false;
  size_t filled = 0;
  for (int n : hit_arr) {
    SceneNode* s = slot(n);
    if (!s) {
      if (!pnl)
        log_error(board_name() + "..Panel...Missing..");
      else
        log_error(board_name() + "..hit_object.." + std::to_string(n) + "...missing");
      // A missing slot never raises the filled count: with items 4, 5, 6 and no slot 5, at most
      // two of three are filled and the target stays open.
      continue;
    }
    if (G::get_flag(G::hit_arr, n, where)) {
      show_sprite(s, true);
      ++filled;
      // A filled slot must not take another drop.
      if (BoxCollider* c = s->collider()) c->enabled = false;
    } else {
      show_sprite(s, false);
      // Gives a small default area only to slots without a collider; a size set in the scene is
      // kept.
      if (!s->collider()) s->add_collider().size = {0.05f, 0.05f};
      s->collider()->trigger = true;
      s->tag = "Finish";
    }
  }
  if (filled < hit_arr.size()) {
    set_shown(pnl, true);
    set_shown(node().find_child("object"), false);
    return;
  }
  set_shown(pnl, false);
  completed_tail();
}

void HitScript::completed_tail() {
  set_shown(node().find_child("object"), true);
  if (BoxCollider* c = node().collider()) c->enabled = false;
  hide_show();
}

// ---- named operations ---------------------------------------------------------------------

void HitScript::hide_show() {
  // Hiding runs first, so a node listed in both arrays ends up shown.
  for (const NodeRef& r : hide_arr) set_shown(r.get(), false);
  for (const NodeRef& r : show_arr) set_shown(r.get(), true);
  SceneNode* pnl = panel();
  if (!Panel_Active || !pnl) return;
  pnl->set_active(true);
  // The index is checked before the direct array access, since these numbers come from scene data.
  for (int n : hit_arr)
    if (G::flag_index_ok(n) && G::hit_arr[size_t(n)]) show_sprite(slot(n), true);
}

// Schedules the completed look anim_time seconds ahead, leaving time for an animation to finish.
void HitScript::hide_show_fun(float anim_time) { invoke(this, &HitScript::hide_show, anim_time); }

// Delays only the appearance of "object"; the panel and the hide and show lists are left alone.
void HitScript::object_mc_visible_fun(float time_cnt) { invoke(this, &HitScript::call_fun, time_cnt); }

void HitScript::call_fun() { set_shown(node().find_child("object"), true); }

// Slides a piece in from one piece-length away, then makes it pulse. For a piece at x = 2 that is
// 0.5 wide, Left starts it at x = 1.5. Only the shared start value of the moved axis is updated;
// the other keeps its value from an earlier slide.
void HitScript::hit_obj_anim(SceneNode* hit_obj, int move_type) {
  if (!hit_obj || move_type == None) return;
  const Vec3 p = hit_obj->local_position;
  // The piece's size where its position lives (its parent's space), so a slot in a scaled layer
  // starts one piece-length away, not a world length.
  const Vec2 size = hit_obj->sprite_size_in_parent();
  Vec3 start = p;
  switch (move_type) {
    case Top:
      start.y = hit_move_disY = p.y + size.y;
      break;
    case Bottom:
      start.y = hit_move_disY = p.y - size.y;
      break;
    case Left:
      start.x = hit_move_disX = p.x - size.x;
      break;
    case Right:
      start.x = hit_move_disX = p.x + size.x;
      break;
    default:
      // An unknown direction leaves before any running tween is touched.
      return;
  }
  Tweens& tw = scene().tweens();
  tw.kill(*hit_obj, true);
  const Vec3 scale = hit_obj->local_scale;
  scale_Sequence = tw.sequence();
  // The zero-length move puts the piece at its start; then come 0.3 s of sliding, 0.1 s of growing
  // to 115 % and 0.1 s of shrinking back, half a second in all.
  scale_Sequence.append(tw.move(*hit_obj, start, 0))
      .append(tw.move(*hit_obj, p, 0.3f))
      .append(tw.scale(*hit_obj, {scale.x * 1.15f, scale.y * 1.15f, scale.z}, 0.1f))
      .append(tw.scale(*hit_obj, scale, 0.1f));
}

// ---- for the drop handling ----------------------------------------------------------------

bool HitScript::accepted_range(int& first, int& last) const {
  if (hit_arr.empty()) {
    log_error(node().path() + " HitScript.hit_arr: no accepted item");
    return false;
  }
  // First and last describe the whole range only because the list is ascending and consecutive: 4,
  // 5, 6 gives 4 and 6. On failure both outputs stay unchanged.
  first = hit_arr.front();
  last = hit_arr.back();
  return true;
}

SceneNode* HitScript::slot(int n) const {
  SceneNode* pnl = panel();
  // Null means either no panel or no such slot; on_first_frame checks the panel separately to log
  // which one it was.
  return pnl ? pnl->find_child(std::to_string(n)) : nullptr;
}

std::string HitScript::board_name() const { return "Board" + std::to_string(Board_val); }

}  // namespace lk
