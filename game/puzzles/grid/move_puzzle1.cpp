/*
 * Runs a board on which buttons turn rings of tiles. A pointer hit becomes current_target, on_clk
 * closes input through move and turns the matching ring, and a delayed chk_fun either finishes the
 * puzzle or opens input again. The skip button joins the same path at chk_fun with skip_val set,
 * so the tile count no longer matters. The delayed chk_fun and open_fun calls carry a ticket from
 * frame_, which is how a call left over from an earlier visit is recognised.
 */
#include "game/puzzles/grid/move_puzzle1.h"

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;
namespace grid = puzzles::grid;

void move_puzzle1::bind(Binder<move_puzzle1>& b) {
  b.field("Skip", &move_puzzle1::Skip);
  b.op("on_clk", &move_puzzle1::on_clk)
      .op("chk_fun", &move_puzzle1::chk_fun)
      .op("skip_fun", &move_puzzle1::skip_fun)
      .op("skip_visible", &move_puzzle1::skip_visible)
      .op("open_fun", &move_puzzle1::open_fun);
  // Global is one static reference shared by all instances. Inside the class it hides the type
  // lk::Global, so the type is reached through G.
  b.reset([] { Global = {}; });
}

// "btn7" gives 7, while "btn17" gives 0 because there are 16 rings. The length test comes first
// because substr(3) throws on a name shorter than three characters.
int move_puzzle1::ring_of(const std::string& name) {
  if (name.size() <= 3) return 0;
  const IntParse p = parse_int(std::string_view(name).substr(3));
  return p.ok() && p.value >= 1 && p.value <= int(grid::button_rings().size()) ? p.value : 0;
}

void move_puzzle1::on_first_frame() {
  Global = G::find_global(node());
  tiles_.start(node(), total_objects, grid::kButtonSlots, false, "b_num");
  for (int k = 1; k <= total_buttons; ++k) {
    SceneNode* btn = node().find_child("btn" + std::to_string(k));
    if (!btn) continue;
    btn->add_collider();
    Property& p = btn->add<Property>();
    p.val = k;
    p.pro = 1;
  }
}

void move_puzzle1::on_activate() {
  Global = G::find_global(node());
  if (frame_.activate(*this, Global.get(), Skip, seen_val, iobj_remove, saw_another_hint))
    invoke(this, &move_puzzle1::skip_visible, puzzles::PuzzleFrame::kSkipDelay);
}

void move_puzzle1::on_frame() {
  SceneNode* hit = frame_.pointer_hit(*this, move);
  if (!hit || (!hit->get<Property>() && hit->name() != "skip")) return;
  current_target = hit;
  on_clk();
}

void move_puzzle1::on_deactivate() {
  if (!frame_.deactivate(Global.get())) return;
  scale_Sequence.kill();
  // Covers all 16 button names rather than total_buttons, since the scene may supply further
  // buttons. Tweens are killed before the scale is written, or a running pulse would overwrite it.
  for (int k = 1; k <= int(grid::button_rings().size()); ++k)
    if (SceneNode* btn = node().find_child("btn" + std::to_string(k)); btn && btn->get<Property>()) {
      scene().tweens().kill(*btn);
      btn->local_scale = btn->get<Property>()->scale;
    }
  tiles_.reset(*this);
  move = true;
  press = false;
}

void move_puzzle1::on_clk() {
  SceneNode* t = current_target.get();
  if (!t) return;
  if (t->name() == "skip") {
    move = false;
    skip_val = true;
    skip_fun();
    return;
  }
  // Tiles are not pressable here; only buttons turn rings.
  if (t->name().find("btn") == std::string::npos || !tiles_.started()) return;
  const int ring = ring_of(t->name());
  if (ring == 0) {
    log_warning(t->path() + ": move_puzzle1 buttons are \"btn1\" ... \"btn16\"; this one turns no ring");
    return;
  }
  // Input closes only once the button is known to turn a ring. The return above schedules no
  // chk_fun, so closing input before it would leave the board locked.
  move = false;
  if (G* g = Global.get()) g->Play_Sound("clk_snd");
  st = ring;
  scale_Sequence.kill();
  scale_Sequence = tiles_.pulse(*this, *t);
  tiles_.turn(*this, grid::button_rings()[size_t(ring - 1)]);
  // Also after a walk cut short: the test reopens input on an unsolved board.
  press = true;
  invoke(this, &move_puzzle1::chk_fun, grid::RingTiles::kTurnTime, frame_.ticket());
}

// Reads the vals that turn wrote at once, so the result does not depend on how far the slides have
// got. In the start placement no tile is on its answer slot, so the count is 0 of 12.
void move_puzzle1::chk_fun(puzzles::Ticket t) {
  if (!frame_.current(t) && !skip_val) return;
  const std::vector<int> val = tiles_.slots_now();
  std::string line = "ans...";
  for (int v : val) line += std::to_string(v + 1) + ",";
  log_info(line);
  const int count = grid::button_placed(val);
  log_info("cnt..." + std::to_string(count));
  if ((count >= total_objects || skip_val) && frame_.clue_gate(seen_val)) {
    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
      invoke(this, &move_puzzle1::open_fun, 0.3f, t);
    return;
  }
  // An old ticket gets this far only when skip_val is set and the clue gate refuses. The flags
  // then belong to a later visit, whose own turn may be holding input closed.
  if (!frame_.current(t)) return;
  move = true;
  press = false;
}

void move_puzzle1::skip_fun() {
  // Set here as well as in on_clk because the bound op can call this method directly.
  skip_val = true;
  frame_.skip_ad(Global.get());
  invoke(this, &move_puzzle1::chk_fun, 0.1f, frame_.ticket());
}

void move_puzzle1::skip_visible() { frame_.skip_visible(*this, Global.get()); }

void move_puzzle1::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

}  // namespace lk
