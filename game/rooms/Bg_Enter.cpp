/*
 * Hands the bar arrows and the controller over to whichever room has just become active. The
 * activation handler copies this room's arrow numbers from its own fields into the statics of
 * Global, and Bgmove reads them there when an arrow is released. The first-frame handler then sets
 * the clues and asks for the banner, while the per-frame handler relies on the controller
 * reference the other two have filled.
 */
#include "game/rooms/Bg_Enter.h"

#include "game/core/Global.h"
#include "game/core/by_name.h"
#include "game/core/show.h"
#include "game/core/text_formats.h"
#include "game/extras/MyScreenShot.h"
#include "host/scene/scene.h"

namespace lk {

using G = lk::Global;

void Bg_Enter::bind(Binder<Bg_Enter>& b) {
  b.field("left_bg_num", &Bg_Enter::left_bg_num);
  b.field("right_bg_num", &Bg_Enter::right_bg_num);
  b.field("left_bg_rot", &Bg_Enter::left_bg_rot);
  b.field("right_bg_rot", &Bg_Enter::right_bg_rot);
  b.field("seen_true", &Bg_Enter::seen_true);
  b.reset([] {
    Global = {};
    left_arw = {};
    right_arw = {};
  });
}

namespace {
void point_arrow(SceneNode* arrow, int target, int rot) {
  if (!arrow) return;
  // A hidden arrow keeps its old angle; the angle is written only for a target other than 0.
  arrow->set_active(target != 0);
  if (target != 0) arrow->local_euler = {0, 0, float(rot)};
}
}  // namespace

void Bg_Enter::on_activate() {
  Global = G::find_global(node());
  G* g = Global.get();
  if (g) g->test_fun(seen_true, false, "0", 0);

  left_arw = scene().find("inventory/left_arw");
  right_arw = scene().find("inventory/right_arw");
  // Bgmove scales a pressed arrow with a tween, so each activation puts both back to full size.
  if (left_arw) left_arw->local_scale = {1, 1, 1};
  if (right_arw) right_arw->local_scale = {1, 1, 1};

  G::left_bg_num = left_bg_num;
  G::right_bg_num = right_bg_num;
  point_arrow(left_arw.get(), left_bg_num, left_bg_rot);
  point_arrow(right_arw.get(), right_bg_num, right_bg_rot);

  // Set ahead of SaveGame, so the flag already has its new value when the save runs.
  if (!G::game_completed) G::resume = true;  // a finished game stays finished
  if (g) {
    g->SaveGame();
    call_by_name(behaviour_named(g->EMP_Script, "EMP_Script"), "OnInitializationComplete", "Bg_Enter");
  }
}

void Bg_Enter::on_first_frame() {
  Global = G::find_global(node());
  G* g = Global.get();
  if (!G::game_completed) G::resume = true;
  text::apply_clue_list(seen_true, g, text::where(node(), "Bg_Enter", "seen_true"));
  // Bg_Entered is shared by the rooms, so once one room has set it below, the first frames of
  // later rooms skip the banner.
  if (!G::Bg_Entered && scene().platform_id() == PlatformId::Android && g)
    call_by_name(behaviour_named(g->EMP_Script, "EMP_Script"), "ShowBannerAds", "Bg_Enter");
  G::Bg_Entered = true;
}

void Bg_Enter::on_frame() {
  G* g = Global.get();
  if (!g) return;
  if (MyScreenShot* shot = G::on<MyScreenShot>(g->MyScreenShot)) shot->Capture();
}

}  // namespace lk
