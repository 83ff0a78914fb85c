#include "game/puzzles/frame/PuzzleFrame.h"

#include "game/core/Global.h"
#include "game/core/by_name.h"
#include "game/rooms/Zoom_Touch.h"
#include "host/log.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk::puzzles {

using G = lk::Global;

namespace {

std::string where(const char* cls, const char* field) { return std::string(cls) + "." + field; }

}  // namespace

bool PuzzleFrame::activate(Behaviour& self, Global* g, bool Skip, int seen_val, const std::string& iobj_remove,
                           int saw_another_hint) {
  (void)self;
  view_ = G::current_zoom;
  spot_ = Zoom_Touch::current_zoom_mc;
  // The latch follows the saved progress: a new game (progress reset) makes the puzzle solvable
  // again, a solved view stays solved.
  solved_ = G::get_flag(G::code_arr, view_, where(rules_.cls, "view"));
  if (!solved_) opened_ = false;
  const bool seen = clue_seen();
  if (rules_.test_panel && g) g->test_fun(std::to_string(view_), seen, iobj_remove, saw_another_hint);
  // A solved puzzle (solved while a container view covered it, shown again) has nothing to skip.
  if (rules_.has_skip && Skip && !solved_ && (seen_val == 0 || seen)) return true;
  show_skip(g, false);
  return false;
}

void PuzzleFrame::skip_visible(Behaviour& self, Global* g) const {
  if (!self.is_active() || solved_) return;
  if (rules_.skip_needs_view) {
    SceneNode* view =
        g && g->zoom_container ? g->zoom_container->find_child("zoom" + std::to_string(G::current_zoom)) : nullptr;
    if (!view || !view->active_in_hierarchy()) return;
  }
  show_skip(g, true);
  if (rules_.skip_alert && g) g->skip_ad_alert_show();
}

void PuzzleFrame::show_skip(Global* g, bool on) const {
  SceneNode* skip = g && g->zoom_container ? g->zoom_container->find_child("skip") : nullptr;
  if (skip) skip->set_active(on);
}

void PuzzleFrame::skip_ad(Global* g) const {
  if (g) g->skip_adfun();
}

SceneNode* PuzzleFrame::pointer_hit(Behaviour& self, bool move) const {
  Scene& s = self.scene();
  if (!s.input().primary_went_down() || !move) return nullptr;
  if (!(rules_.gate_by_mouse ? G::mouse_enabled : G::zoom)) return nullptr;
  // Hit targets and inventory pictures carry trigger colliders; they must not swallow taps
  // meant for the pieces beneath them.
  return s.ray_test(s.input().pointer_world(), true);
}

bool PuzzleFrame::clue_seen() const { return G::get_flag(G::seen_arr, view_, where(rules_.cls, "view")); }

bool PuzzleFrame::clue_gate(int seen_val) const {
  if (seen_val == 0 || clue_seen()) return true;
  if (rules_.plain_hint_false)
    log_debug("hint_false");
  else
    log_error("Please Watch Hint...." + std::to_string(view_));
  return false;
}

bool PuzzleFrame::succeed(Global* g, const Ticket& t, int saw_another_hint, const std::string& iobj_remove,
                          const std::string& iobj_conditions) {
  if (solved_ || !G::flag_index_ok(t.view) || G::code_arr[size_t(t.view)]) return false;
  solved_ = true;
  if (rules_.closes_gate) {
    G::mouse_enabled = false;
    gate_ticket_ = ++G::gate_closings;
    // A button released just before may still have its re-opening pending.
    if (g) cancel_invoke(g, &G::mouse_enab_fun);
  }
  G::code_arr[size_t(t.view)] = true;
  if (saw_another_hint != 0) G::set_flag(G::seen_arr, saw_another_hint, where(rules_.cls, "saw_another_hint"));
  if (g && !iobj_remove.empty()) g->remove_listed_items(iobj_conditions, iobj_remove);
  // One write for the solution, the clue for another view and the used items.
  if (g) g->SaveGame();
  return true;
}

void PuzzleFrame::open(Behaviour& self, Global* g, const Ticket& t) {
  if (opened_) return;
  opened_ = true;
  if (g) g->Play_Sound("Dooropen_snd");
  Zoom_Touch* zt = g ? G::on<Zoom_Touch>(g->Zoom_Touch) : nullptr;
  const bool own_view_open = G::zoom && !G::inner_open && G::current_zoom == t.view && self.is_active();
  if (!zt) {
    log_error(std::string(rules_.cls) + ": the controller has no Zoom_Touch to close the view");
  } else if (own_view_open) {
    zt->hide_show_fun();
  } else {
    zt->spot_solved_fun(t.spot);
  }
  // Closing the own view ends its success window. Otherwise input reopens only while the gate
  // is still the one this success closed: a late call must not open it inside another puzzle's
  // success window or the ending.
  const bool own_gate = gate_ticket_ != 0 && gate_ticket_ == G::gate_closings;
  if (!G::ending_locked && (own_view_open || own_gate)) G::mouse_enabled = true;
  if (own_view_open) G::zoom = false;
  if (rules_.open_ad && self.scene().platform_id() == PlatformId::Android)
    call_by_name(g ? behaviour_named(g->EMP_Script, "EMP_Script") : nullptr, "ita_mid_call", rules_.cls);
}

bool PuzzleFrame::deactivate(Global* g) {
  if (rules_.has_skip) show_skip(g, false);
  if (G::inner_open) return false;
  ++visit_;
  return true;
}

}  // namespace lk::puzzles
