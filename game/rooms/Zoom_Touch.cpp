/*
 * Makes a spot in a room the entrance to a close-up view. The first frame takes the number from
 * the node name and shows either the solved look or a tappable one. A release saves, sets clue
 * flags and lets condition_fun decide whether the spot is finished; if not, open_view hides the
 * room, menu and arrows and shows the backdrop and the view. The number goes to
 * Global::current_zoom, where Click_fun reads it too. restore_remote_looks applies the lists of
 * solved spots across the scene without waiting for their first frames.
 */
#include "game/rooms/Zoom_Touch.h"

#include <cmath>

#include "game/core/Custom_Script.h"
#include "game/core/Global.h"
#include "game/core/parse.h"
#include "game/core/show.h"
#include "game/core/text_formats.h"
#include "host/log.h"
#include "host/scene/scene.h"

namespace lk {

using G = lk::Global;

void Zoom_Touch::bind(Binder<Zoom_Touch>& b) {
  b.field("seen_true", &Zoom_Touch::seen_true);
  b.field("zoom_end_conditions", &Zoom_Touch::zoom_end_conditions);
  b.field("char_scale", &Zoom_Touch::char_scale);
  b.field("hide_show_time", &Zoom_Touch::hide_show_time);
  b.field("quick_object_show", &Zoom_Touch::quick_object_show);
  b.field("hide_arr", &Zoom_Touch::hide_arr);
  b.field("show_arr", &Zoom_Touch::show_arr);
  b.op("hide_show_fun", &Zoom_Touch::hide_show_fun);
  b.op("hide_show_time_fun", &Zoom_Touch::hide_show_time_fun);
  b.op("game_complete_fun", &Zoom_Touch::game_complete_fun);
  b.op("congrts_page", &Zoom_Touch::congrts_page);
  b.reset([] {
    Global = {};
    zoombg_scaleX = 0;
    current_zoom_mc = {};
    completing_ = false;
  });
}

void Zoom_Touch::on_first_frame() {
  const std::string& name = node().name();
  // The number starts at the fifth character: "zoom12" gives 12, while a name of four characters
  // or fewer passes an empty text.
  const std::optional<int> n = parse_flag_index(name.size() > 4 ? std::string_view(name).substr(4) : std::string_view(),
                                                text::where(node(), "Zoom_Touch", "zoom_num"));
  // An unusable name leaves zoom_num at 0, which is also a valid flag index, so the separate flag
  // is what tells the two apart.
  zoom_num_ok_ = n.has_value();
  zoom_num = n.value_or(0);

  if (zoom_num_ok_ && G::code_arr[size_t(zoom_num)]) {
    set_child_shown(node(), "panel", false);
    set_child_shown(node(), "object", true);
    if (BoxCollider* c = node().collider()) c->enabled = false;
    for (const NodeRef& r : hide_arr) set_shown(r.get(), false);
    for (const NodeRef& r : show_arr) set_shown(r.get(), true);
    return;
  }
  set_child_shown(node(), "panel", true);
  set_child_shown(node(), "object", false);
  // A solved spot has returned before this line with no reference stored, which is why on_release
  // and set_cursor can look the controller up themselves.
  Global = G::find_global(node());
  node().add_collider();
}

// Walks the tree with its own stack and does not test whether a node is active, so spots in hidden
// rooms are considered as well. A later first frame of the same spot sets the same lists again and
// ends in the same look.
void Zoom_Touch::restore_remote_looks(Scene& scene) {
  std::vector<SceneNode*> stack{&scene.root()};
  while (!stack.empty()) {
    SceneNode* n = stack.back();
    stack.pop_back();
    for (size_t i = 0; i < n->child_count(); ++i) stack.push_back(n->child(i));
    const Zoom_Touch* zt = n->get<Zoom_Touch>();
    if (!zt || (zt->hide_arr.empty() && zt->show_arr.empty()) || !solved_in_save(*n)) continue;
    for (const NodeRef& r : zt->hide_arr) set_shown(r.get(), false);
    for (const NodeRef& r : zt->show_arr) set_shown(r.get(), true);
  }
}

// Reads the number from the name because zoom_num is filled only at the spot's own first frame,
// which may not have happened yet.
bool Zoom_Touch::solved_in_save(const SceneNode& n) {
  const std::string& name = n.name();
  if (name.size() <= 4) return false;
  const IntParse k = parse_int(std::string_view(name).substr(4));
  return k.ok() && G::flag_index_ok(k.value) && G::code_arr[size_t(k.value)];
}

void Zoom_Touch::on_enter(const PointerEvent&) {
  if (!G::menu_open) set_cursor(1);
}

void Zoom_Touch::on_leave(const PointerEvent&) {
  if (!G::menu_open) set_cursor(0);
}

void Zoom_Touch::on_release(const PointerEvent&) {
  if (G::menu_open) return;
  if (!Global) Global = G::find_global(node());
  G* g = Global.get();
  if (g) g->SaveGame();
  if (!G::mouse_enabled || !zoom_num_ok_ || G::code_arr[size_t(zoom_num)]) return;
  // The clues are set before the end conditions are tested, so they count even for a tap that
  // finishes the spot without opening a view.
  text::apply_clue_list(seen_true, g, text::where(node(), "Zoom_Touch", "seen_true"));
  solved_zoom = false;
  condition_fun();
  if (solved_zoom) return;
  open_view();
}

// An empty text or "0", after trimming, means there is no end condition and the spot goes on
// opening its view. When the conditions hold, the collider goes off, but nothing is written to
// code_arr, so the first frame of a later run does not treat the spot as solved on this account.
void Zoom_Touch::condition_fun() {
  solved_zoom = false;
  const std::string_view text = trim_ascii(zoom_end_conditions);
  if (text.empty() || text == "0") return;
  if (!text::condition_list_holds(zoom_end_conditions, text::where(node(), "Zoom_Touch", "zoom_end_conditions")))
    return;
  log_debug("disabledd");
  solved_zoom = true;
  if (BoxCollider* c = node().collider()) c->enabled = false;
}

void Zoom_Touch::open_view() {
  G* g = Global.get();
  // The number and the zoom flag are set before the view is shown, so code started by the view's
  // activation already sees them. Door_script also ignores taps on its zooming doors while the
  // flag is false.
  G::current_zoom = zoom_num;
  G::zoom = true;
  current_zoom_mc = &node();
  log_debug("zoom_num" + std::to_string(zoom_num));
  set_cursor(0);

  Scene& s = scene();
  set_shown(s.find("Menu"), false);
  set_shown(s.find("Bg" + std::to_string(G::current_bg)), false);
  set_shown(s.find("inventory/left_arw"), false);
  set_shown(s.find("inventory/right_arw"), false);

  SceneNode* zc = g ? g->zoom_container.get() : nullptr;
  if (!zc) {
    log_error(node().path() + " Zoom_Touch: the controller has no zoom_container");
    return;
  }
  show_backdrop(s, zc->find_child("bg"));
  set_shown(zc->find_child("zoom_close"), true);
  SceneNode* view = zc->find_child("zoom" + std::to_string(G::current_zoom));
  if (!view) log_error(node().path() + " Zoom_Touch: no view \"zoom" + std::to_string(G::current_zoom) + "\"");
  set_shown(view, true);
}

void Zoom_Touch::show_backdrop(Scene& s, SceneNode* bg) {
  if (!bg) return;
  bg->set_active(true);
  float k = G::ss_scale;
  // The snapshot's fit factor scales the backdrop directly; a zero or broken factor would make
  // it vanish or explode.
  if (!std::isfinite(k) || k <= 0) {
    log_warning("Zoom_Touch: unusable ss_scale " + std::to_string(k) + ", using 1");
    k = 1;
  }
  if (s.platform_id() == PlatformId::Android) {
    // Worked out once and kept, with 0 meaning not yet known, because the next line overwrites the
    // local scale it is read from; repeating it would compound the factor. With x scale 120 and
    // screen_fit 1.5 it is 12000 / 150 = 80, so k = 0.5 gives a width scale of 40 and a height
    // scale of 50.
    if (zoombg_scaleX == 0 && G::screen_fit > 0) zoombg_scaleX = bg->local_scale.x * 100 / (G::screen_fit * 100);
    bg->local_scale = {zoombg_scaleX * k, k * 100, k * 100};
  } else {
    bg->local_scale = {k * 100, k * 100, k * 100};
  }
}

// Index 1 is used while the pointer is over a spot and 0 otherwise. Without a controller, its
// Custom_Script or an entry at that index, the current cursor simply stays.
void Zoom_Touch::set_cursor(int index) {
  G* g = Global ? Global.get() : G::find_global(node());
  const Custom_Script* cs = g ? g->Custom_Script.get() : nullptr;
  if (!cs || index < 0 || size_t(index) >= cs->cursor_arr.size()) return;
  scene().cursor().picture = cs->cursor_arr[size_t(index)];
  scene().cursor().hot_spot = cs->hotSpot;
  scene().cursor().software = cs->cursorMode == 1;
}

}  // namespace lk
