// Global: the ending after the final hit target, and the completion screen both endings reach.
#include <string>

#include "game/core/Global.h"
#include "game/core/show.h"
#include "game/inventory/HitScript.h"
#include "game/inventory/Inventory_Script.h"
#include "game/inventory/box_add.h"
#include "game/rooms/Zoom_Touch.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

void Global::bind_ending(Binder<Global>& b) {
  // final_target_complete is registered under the name "game_complete_fun", so by-name calls must
  // use that string.
  b.op("game_complete_fun", &Global::final_target_complete).op("congrts_page", &Global::congrts_page);
  b.reset([] {
    game_completed = false;
    ending_locked = false;
  });
}

void Global::lock_input_for_ending() {
  ending_locked = true;
  mouse_enabled = false;
  // Cancelling removes the re-openings already scheduled; ending_locked deals with those scheduled
  // afterwards.
  cancel_invoke(this, &Global::mouse_enab_fun);
  if (lk::box_add* bar = box_add::of(this)) cancel_invoke(bar, &box_add::clk_enab_fun);
}

void Global::final_target_complete(NodeRef target, float char_scale) {
  Scene& s = scene();
  Play_Sound("Gameover_snd");
  SceneNode* complete = s.find("complete");
  if (complete) {
    // The banner grows from nothing to scale 100 in one second, keeping its x and y while its z
    // moves to 0.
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
  // Scheduled outside the checks above, so the completion screen follows even when the banner or
  // the target is missing.
  invoke(this, &Global::congrts_page, 3.0f);
}

void Global::finish_interrupted_ending() {
  // Each of these means that an ending is running or over, so a second one is not started on top
  // of it.
  if (game_completed || ending_locked || lk::Inventory_Script::game_end) return;
  Scene& s = scene();
  std::vector<SceneNode*> stack{&s.root()};
  while (!stack.empty()) {
    SceneNode* n = stack.back();
    stack.pop_back();
    for (size_t i = 0; i < n->child_count(); ++i) stack.push_back(n->child(i));
    // Only a target with a nonzero char_scale and a non-empty list counts; an empty list would
    // otherwise pass as complete.
    if (const lk::HitScript* h = n->get<lk::HitScript>(); h && h->char_scale != 0 && !h->hit_arr.empty()) {
      bool complete = true;
      // The index is tested before the array is read, and a bad one counts as not set. With a list
      // of 7 and 8 and only 7 set, the target is skipped.
      for (int k : h->hit_arr) complete = complete && flag_index_ok(k) && Global::hit_arr[size_t(k)];
      if (!complete) continue;
      log_info("the last run ended during the ending: it plays again");
      lk::Inventory_Script::game_end = true;
      lk::Inventory_Script::char_scale = h->char_scale;
      lk::Inventory_Script::final_target = n;
      lock_input_for_ending();
      Stop_Sound("Bg_snd");
      // The banner starts after 2 s and the completion screen follows 3 s later, 5 s in all.
      invoke(this, &Global::final_target_complete, 2.0f, NodeRef(n), h->char_scale);
      return;
    }
    // The other ending belongs to a view: its own game_complete_fun is scheduled on the
    // Zoom_Touch, not on the controller.
    if (lk::Zoom_Touch* z = n->get<lk::Zoom_Touch>(); z && z->char_scale != 0 && lk::Zoom_Touch::solved_in_save(*n)) {
      log_info("the last run ended during the ending: it plays again");
      lock_input_for_ending();
      invoke(z, &lk::Zoom_Touch::game_complete_fun, 3.0f, NodeRef(n));
      return;
    }
  }
}

void Global::congrts_page() {
  Scene& s = scene();
  // An open view or container view must not outlive the game: closing it later would bring the
  // room back and mark the finished game as resumable.
  if (SceneNode* zc = zoom_container.get()) {
    // Has to run before zoom and inner_open are cleared below, as they tell which view is open;
    // current_zoom 4 hides "zoom4".
    if (zoom) set_child_shown(*zc, "zoom" + std::to_string(current_zoom), false);
    if (inner_open) set_child_shown(*zc, "inner" + std::to_string(current_inner_num), false);
    for (const char* n : {"bg", "ibg", "zoom_close"}) set_child_shown(*zc, n, false);
  }
  zoom = inner_open = false;
  game_completed = true;
  for (const std::string& path :
       {std::string("Box"), std::string("complete"), std::string("inventory"), "Bg" + std::to_string(current_bg)})
    set_path_shown(s, path, false);
  const char* screen = s.platform_id() == PlatformId::Android ? "AndroidComplete" : "GameComplete";
  if (SceneNode* n = s.find(screen))
    n->set_active(true);
  else
    log_error(std::string("Global: no completion screen \"") + screen + "\"");
  ending_locked = false;
  mouse_enabled = true;
  // resume is part of the saved progress, so it must be cleared before SaveGame, or the finished
  // game would be stored as resumable.
  resume = false;
  SaveGame();
}

}  // namespace lk
