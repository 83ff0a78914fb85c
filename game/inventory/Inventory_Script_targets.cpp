// Inventory_Script: what a release over each kind of target does.
#include <string>

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "game/inventory/HitScript.h"
#include "game/inventory/Inventory_Script.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

namespace {
bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
bool animated(const SceneNode* n) { return n && n->animation() && n->animation()->has_clips(); }
}  // namespace

// Saw_Another_Hint of 0 means the target has no linked hint, so no flag is set.
void Inventory_Script::seen_hint(const lk::HitScript& hs) {
  if (hs.Saw_Another_Hint != 0)
    G::set_flag(G::seen_arr, hs.Saw_Another_Hint, hs.node().path() + " HitScript.Saw_Another_Hint");
}

// Returning false leaves the panel untouched, so the caller must then show the completed look and
// remove the panel itself.
bool Inventory_Script::panel_animation_steps(lk::HitScript& hs) {
  SceneNode* pnl = hs.panel();
  if (!animated(pnl)) return false;
  pnl->animation()->play();
  // The completed look follows the animation whether or not the panel stays.
  hs.object_mc_visible_fun(hs.Animation_Time);
  // Delayed by the length of the animation, as destroying the panel at once would cut it short.
  if (!hs.Panel_Active) scene().destroy(*pnl, hs.Animation_Time);
  return true;
}

// Handles a target that takes exactly one item, the first entry of its hit_arr. Each early return
// leaves hit false, which makes on_release put the picture back into its box.
void Inventory_Script::resolve_single(SceneNode& target) {
  board = &target;
  lk::HitScript* hs = target.get<lk::HitScript>();
  if (!hs) return;
  HitScript = hs;
  if (hs->hit_arr.empty()) {
    log_error(target.path() + " HitScript.hit_arr: no accepted item");
    return;
  }
  // The flag is indexed by the item number, so an item whose flag is already set is refused here.
  if (drag_val != hs->hit_arr.front() || G::hit_arr[size_t(drag_val)]) return;
  hit = hit_complete = true;
  G::hit_arr[size_t(drag_val)] = true;
  seen_hint(*hs);
  SceneNode* own_slot = hs->slot(drag_val);
  if (own_slot && own_slot->sprite()) own_slot->sprite()->enabled = true;
  if (!panel_animation_steps(*hs)) {
    if (hs->Panel_Active) {
      hs->call_fun();
    } else {
      // With a slot sprite to look at, the panel stays 0.3 s before it goes; without one, 0.1 s.
      // The completed look uses the same delay, so both change together.
      const float t = own_slot ? 0.3f : 0.1f;
      hs->object_mc_visible_fun(t);
      if (SceneNode* pnl = hs->panel()) scene().destroy(*pnl, t);
    }
  }
  if (G* g = global()) g->Play_Sound("Dooropen_snd");
  if (BoxCollider* c = target.collider()) c->enabled = false;
}

// The target is the slot's grandparent, since slots sit at panel/number below it. One release
// fills one slot; the target completes only when condition_check agrees.
void Inventory_Script::resolve_multi(SceneNode& slot_node) {
  SceneNode* parent = slot_node.parent();
  SceneNode* target = parent ? parent->parent() : nullptr;
  if (!target) return;
  board = target;
  lk::HitScript* hs = target->get<lk::HitScript>();
  if (!has(target->name(), "board") || !hs) return;
  HitScript = hs;
  int first = 0, last = 0;
  if (!hs->accepted_range(first, last)) return;

  std::optional<int> s;
  // Type 2 fills the slot numbered like the item, wherever it was dropped; type 1 fills the slot
  // it was dropped on. With type 1 and a range of 10 to 12, item 11 dropped on slot 12 sets flag
  // 12, not 11.
  if (hs->Hit_Type == 2)
    s = drag_val;
  else if (hs->Hit_Type == 1)
    s = parse_flag_index(slot_node.name(), slot_node.path() + " slot number");
  else
    log_error(target->path() + " HitScript.Hit_Type " + std::to_string(hs->Hit_Type) + " is neither 1 nor 2");
  if (!s || *s == 0) return;
  if (drag_val < first || drag_val > last || G::hit_arr[size_t(*s)]) return;

  hit = true;
  G* g = global();
  if (g) g->Play_Sound("Objhit_snd");
  G::hit_arr[size_t(*s)] = true;
  SceneNode* filled = hs->slot(*s);
  if (filled) {
    if (filled->sprite()) filled->sprite()->enabled = true;
    if (BoxCollider* c = filled->collider()) c->enabled = false;
    if (hs->Hit_move_type != lk::HitScript::None) hs->hit_obj_anim(filled, hs->Hit_move_type);
  } else {
    log_error(target->path() + ": no slot panel/" + std::to_string(*s));
  }

  const int count = int(hs->hit_arr.size());
  // Returning here keeps hit true and hit_complete false: the item is used up, but the target
  // stays open for more.
  if (!g || !g->condition_check(first, count)) return;
  hit_complete = true;
  seen_hint(*hs);
  if (!panel_animation_steps(*hs)) {
    hs->object_mc_visible_fun(0.5f);
    if (!hs->Panel_Active)
      if (SceneNode* pnl = hs->panel()) scene().destroy(*pnl, 0.5f);
  }
  g->Play_Sound("Dooropen_snd");
  if (BoxCollider* c = target->collider()) c->enabled = false;
}

// Leaves hit_complete false even on success, so after_use skips its completed look and ending; the
// panel, sound and completed look are therefore handled here.
void Inventory_Script::resolve_key(SceneNode& key) {
  board = &key;
  lk::HitScript* hs = key.get<lk::HitScript>();
  const std::string& name = key.name();
  const int flag = name == "key_hit1" ? 6 : name == "key_hit2" ? 50 : 0;
  const float wait = flag == 6 ? 2.2f : 2.5f;
  if (flag != 0 && drag_val == 6 && hs) {
    hit = true;
    repeat_hit = true;
    G::hit_arr[size_t(flag)] = true;
    HitScript = hs;
    seen_hint(*hs);
    if (SceneNode* pnl = hs->panel()) {
      if (animated(pnl)) pnl->animation()->play();
      scene().destroy(*pnl, wait);
    }
    // after_use moves a reusable key far off screen; this call brings it back into its box after
    // the wait.
    invoke(this, &Inventory_Script::repeat_inv_fun, wait);
    if (G* g = global()) g->Play_Sound("Dooropen_snd");
    hs->object_mc_visible_fun(wait);
  }
  // Once both locks are open the key has no further use, and clearing repeat_hit makes after_use
  // remove it from the inventory.
  if (G::hit_arr[50] && G::hit_arr[6]) repeat_hit = false;
  if (hit)
    if (BoxCollider* c = key.collider()) c->enabled = false;
}

}  // namespace lk
