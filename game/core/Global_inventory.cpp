// Global: taking used items out of the inventory, and the completion screen both endings reach.
#include <algorithm>
#include <string>

#include "game/core/Global.h"
#include "game/inventory/box_add.h"
#include "game/inventory/text_formats.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

void Global::bind_inventory(Binder<Global>& b) {
  b.op("iobj_remove_global", &Global::iobj_remove_global)
      .op("iobj_remove_fun", &Global::iobj_remove_fun)
      .op("iobj_remove_conditions", &Global::iobj_remove_conditions)
      // The delayed removal keeps the name the game gives it; it carries its own item.
      .op("iobj_remove_global", &Global::iobj_remove_item)
      .op("game_complete_fun", &Global::final_target_complete)
      .op("congrts_page", &Global::congrts_page);
  b.reset([] { game_completed = false; });
}

void Global::iobj_remove_conditions(std::string cond_str, std::string iobj_str) {
  if (text::is_empty_list(iobj_str)) return;
  if (!text::is_empty_list(cond_str) && !text::condition_list_holds(cond_str, "Global.iobj_remove_conditions cond_str"))
    return;
  const text::RemovalList list = text::read_removal_list(iobj_str, "Global.iobj_remove_conditions iobj_str");
  if (list.first) remove_iobj = *list.first;
  if (list.second) iobj_remove_fun(*list.second);
  if (list.first) invoke(this, &Global::iobj_remove_item, 0.5f, *list.first);
}

void Global::iobj_remove_fun(int remove_val) {
  if (remove_val == 0) {
    log_error("inventry obj remove problem....0 (the empty box is never removed)");
    return;
  }
  const auto it = std::find(inv_arr.begin(), inv_arr.end(), remove_val);
  if (it == inv_arr.end()) {
    log_error("inventry obj remove problem...." + std::to_string(remove_val));
    return;
  }
  Play_Sound("iobj_remove_snd");
  // The box is found by what it shows: while an icon flies, or after a removal earlier in the
  // same frame, the column's children do not line up with inv_arr.
  if (lk::box_add* bar = box_add::of(this))
    if (SceneNode* box = box_add::box_of_item(Boxes.get(), remove_val)) bar->i_remove(box);
  inv_arr.erase(it);
  SaveGame();
}

void Global::iobj_remove_global() { iobj_remove_fun(remove_iobj); }

void Global::iobj_remove_item(int item) { iobj_remove_fun(item); }

// ---- completion ---------------------------------------------------------------------------

void Global::final_target_complete(NodeRef target, float char_scale) {
  Scene& s = scene();
  Play_Sound("Gameover_snd");
  SceneNode* complete = s.find("complete");
  if (complete) {
    const Vec3 home = complete->local_position;
    complete->set_active(true);
    complete->local_scale = {0, 0, 0};
    s.tweens().move(*complete, {home.x, home.y, 0}, 1.0f);
    s.tweens().scale(*complete, 100.0f, 1.0f);
  } else {
    log_error("Global: no \"complete\" banner");
  }
  if (SceneNode* t = target.get()) {
    if (SceneNode* ch = t->find_child("char")) {
      ch->set_active(true);
      s.tweens().scale(*ch, char_scale, 0.5f);
    }
  }
  invoke(this, &Global::congrts_page, 3.0f);
}

void Global::congrts_page() {
  Scene& s = scene();
  auto hide = [](SceneNode* n) {
    if (n) n->set_active(false);
  };
  // An open view or container view must not outlive the game: closing it later would bring the
  // room back and mark the finished game as resumable.
  if (SceneNode* zc = zoom_container.get()) {
    if (zoom) hide(zc->find_child("zoom" + std::to_string(current_zoom)));
    if (inner_open) hide(zc->find_child("inner" + std::to_string(current_inner_num)));
    for (const char* n : {"bg", "ibg", "zoom_close"}) hide(zc->find_child(n));
  }
  zoom = inner_open = false;
  game_completed = true;
  hide(s.find("Box"));
  hide(s.find("complete"));
  hide(s.find("inventory"));
  hide(s.find("Bg" + std::to_string(current_bg)));
  const char* screen = s.platform_id() == PlatformId::Android ? "AndroidComplete" : "GameComplete";
  if (SceneNode* n = s.find(screen)) n->set_active(true);
  else log_error(std::string("Global: no completion screen \"") + screen + "\"");
  mouse_enabled = true;
  resume = false;
  SaveGame();
}

}  // namespace lk
