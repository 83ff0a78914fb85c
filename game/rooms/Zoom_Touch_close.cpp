// Zoom_Touch: leaving a view (close button, solved puzzle) and the ending after the final view.
#include "game/core/Global.h"
#include "game/core/show.h"
#include "game/core/text_formats.h"
#include "game/rooms/Zoom_Touch.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

namespace {
SceneNode* zoom_container_of(Scene& s) {
  G* g = s.root_behaviour<G>();
  return g ? g->zoom_container.get() : nullptr;
}
SceneNode* in(SceneNode* parent, const std::string& name) { return parent ? parent->find_child(name) : nullptr; }
std::string room_path() { return "Bg" + std::to_string(G::current_bg); }
}  // namespace

// Goes back one level per call. Closing an inner view leaves G::zoom as it was, so with zoom2 open
// beneath, the first call brings zoom2 back and the next takes the else branch and returns to the
// room. An inner view opened straight from the room (G::zoom false) brings back the menu and room
// at once. The node names come from G::current_zoom, G::current_inner_num and G::current_bg, so
// these must still hold the open view's numbers.
void Zoom_Touch::zoom_close_fun(Scene& s) {
  SceneNode* zc = zoom_container_of(s);
  if (G::inner_open) {
    if (G::zoom) {
      set_shown(in(zc, "zoom" + std::to_string(G::current_zoom)), true);
    } else {
      set_shown(s.find("Menu"), true);
      set_shown(s.find(room_path()), true);
      set_shown(in(zc, "bg"), false);
      set_shown(in(zc, "zoom_close"), false);
    }
    // A handle: the item's picture may have been destroyed while its container view was open.
    set_shown(G::current_inner_box.get(), true);
    set_shown(in(zc, "ibg"), false);
    set_shown(in(zc, "inner" + std::to_string(G::current_inner_num)), false);
    G::inner_open = false;
  } else {
    G::zoom = false;
    set_shown(s.find("Menu"), true);
    set_shown(s.find(room_path()), true);
    set_shown(in(zc, "bg"), false);
    set_shown(in(zc, "zoom_close"), false);
    set_shown(in(zc, "zoom" + std::to_string(G::current_zoom)), false);
  }
  set_shown(in(zc, "ibg"), false);
}

void Zoom_Touch::hide_show_fun() {
  Scene& s = scene();
  SceneNode* zc = zoom_container_of(s);
  set_shown(s.find("Menu"), true);
  set_shown(in(zc, "bg"), false);
  set_shown(in(zc, "zoom_close"), false);
  set_shown(in(zc, "zoom" + std::to_string(G::current_zoom)), false);
  set_shown(s.find(room_path()), true);
  spot_solved_fun(current_zoom_mc);
}

// Does the immediate part now (effect, collider off, panel) and leaves the rest to timers on this
// instance. A panel whose animation starts stays active so that it can be seen playing, and
// hide_show_time_fun hides it later; without one it goes at once.
void Zoom_Touch::spot_solved_fun(NodeRef spot) {
  SceneNode* n = spot.get();
  if (!n) {
    log_warning("Zoom_Touch: no spot to give its solved look");
    return;
  }
  if (G* g = G::find_global(*n)) g->open_eff_fun(n);
  if (BoxCollider* c = n->collider()) c->enabled = false;
  if (SceneNode* panel = n->find_child("panel"))
    if (!play_animation(panel)) panel->set_active(false);

  // The spot's own settings, not this (reference) instance's.
  const Zoom_Touch* zt = n->get<Zoom_Touch>();
  if (!zt) return;
  // Both delays count from the solving, not from each other: with hide_show_time 0.5 the final
  // look comes at 0.5 s, the ending at 3 s and congrts_page at 5 s.
  if (zt->char_scale != 0) invoke(this, &Zoom_Touch::game_complete_fun, 3.0f, spot);
  invoke(this, &Zoom_Touch::hide_show_time_fun, zt->hide_show_time, spot);
  if (zt->quick_object_show) set_child_shown(*n, "object", true);
}

void Zoom_Touch::hide_show_time_fun(NodeRef spot) {
  SceneNode* n = spot.get();
  if (!n) return;
  set_child_shown(*n, "object", true);
  set_child_shown(*n, "panel", false);
  if (const Zoom_Touch* zt = n->get<Zoom_Touch>()) {
    for (const NodeRef& r : zt->hide_arr) set_shown(r.get(), false);
    for (const NodeRef& r : zt->show_arr) set_shown(r.get(), true);
  }
}

void Zoom_Touch::game_complete_fun(NodeRef spot) {
  SceneNode* n = spot.get();
  const Zoom_Touch* zt = n ? n->get<Zoom_Touch>() : nullptr;
  // completing_ is shared by the whole class, so a second scheduled ending stops here instead of
  // locking input and playing the sound again.
  if (!zt || completing_) return;
  completing_ = true;
  Scene& s = scene();
  if (G* g = G::find_global(*n)) {
    g->lock_input_for_ending();
    g->Play_Sound("Gameover_snd");
  }

  if (SceneNode* complete = s.find("complete")) {
    // Read before the banner is moved onto the spot; read later, the flight would end where it
    // starts.
    const Vec3 home = complete->local_position;
    complete->set_active(true);
    complete->set_world_position(n->world_position());
    complete->local_scale = {0, 0, 0};
    s.tweens().move(*complete, {home.x, home.y, 0}, 1.0f);
    s.tweens().scale(*complete, 100.0f, 1.0f);
  } else {
    log_error("Zoom_Touch: no \"complete\" banner");
  }
  if (SceneNode* ch = n->find_child("char")) {
    ch->set_active(true);
    s.tweens().scale(*ch, zt->char_scale, 0.5f);
  }
  // The flight takes 1 s and the growth of "char" 0.5 s, so the finished picture stands for about
  // a second.
  invoke(this, &Zoom_Touch::congrts_page, 2.0f);
}

void Zoom_Touch::congrts_page() {
  // The completion screen is the controller's, shared with the final target's ending.
  if (G* g = scene().root_behaviour<G>())
    g->congrts_page();
  else
    log_error("Zoom_Touch.congrts_page: no Global on the root");
}

}  // namespace lk
