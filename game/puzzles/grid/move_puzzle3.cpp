/*
 * Runs a board on which the tiles themselves are the buttons: tapping one turns the ring around
 * the slot it currently stands on. on_frame passes the hit to on_clk, which closes input, has
 * tiles_ update the slots and start the slides, and schedules chk_fun for the end of the turn.
 * chk_fun counts the placed tiles and either goes on to open_fun or reopens input. A skip reaches
 * chk_fun without touching the tiles.
 */
#include "game/puzzles/grid/move_puzzle3.h"

#include "game/core/Global.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;
namespace grid = puzzles::grid;

void move_puzzle3::bind(Binder<move_puzzle3>& b) {
  b.field("Skip", &move_puzzle3::Skip);
  b.op("on_clk", &move_puzzle3::on_clk)
      .op("chk_fun", &move_puzzle3::chk_fun)
      .op("skip_fun", &move_puzzle3::skip_fun)
      .op("skip_visible", &move_puzzle3::skip_visible)
      .op("open_fun", &move_puzzle3::open_fun);
  b.reset([] { Global = {}; });
}

void move_puzzle3::on_first_frame() {
  Global = G::find_global(node());
  // The scene gives the tiles their id "b_num"; the board start leaves it as it is.
  tiles_.start(node(), total_objects, grid::kHexSlots, true, nullptr);
}

void move_puzzle3::on_activate() {
  Global = G::find_global(node());
  if (frame_.activate(*this, Global.get(), Skip, seen_val, iobj_remove, saw_another_hint))
    invoke(this, &move_puzzle3::skip_visible, puzzles::PuzzleFrame::kSkipDelay);
}

void move_puzzle3::on_frame() {
  SceneNode* hit = frame_.pointer_hit(*this, move);
  if (!hit || (!hit->get<Property>() && hit->name() != "skip")) return;
  current_target = hit;
  on_clk();
}

void move_puzzle3::on_deactivate() {
  if (!frame_.deactivate(Global.get())) return;
  scale_Sequence.kill();
  // Runs after the sequence is killed, because reset writes the tiles' scales and a live pulse
  // would change them again.
  tiles_.reset(*this);
  move = true;
  press = false;
}

void move_puzzle3::on_clk() {
  SceneNode* t = current_target.get();
  if (!t) return;
  if (t->name() == "skip") {
    move = false;
    skip_val = true;
    skip_fun();
    return;
  }
  Property* p = t->get<Property>();
  if (!p || p->id != "b_num" || !tiles_.started()) return;
  // val is the slot the tile stands on now, not the number in its name. If tile 7 has moved to
  // slot 12, val is 12 and index 11 picks the ring 7, 11, 13. The range test keeps the table
  // access valid and comes before input is closed.
  const int slot = p->val - 1;
  if (slot < 0 || slot >= grid::kHexSlots) return;
  move = false;
  if (G* g = Global.get()) g->Play_Sound("clk_snd");
  st = p->val;
  scale_Sequence.kill();
  // turn kills the tweens of the tiles it moves. No ring in the table contains its own centre
  // slot, so the tapped tile is not among them and its pulse plays out.
  scale_Sequence = tiles_.pulse(*this, *t);
  tiles_.turn(*this, grid::hex_rings()[size_t(slot)]);
  press = true;
  invoke(this, &move_puzzle3::chk_fun, grid::RingTiles::kTurnTime, frame_.ticket());
}

void move_puzzle3::chk_fun(puzzles::Ticket t) {
  // A test from a visit that was reset finds its board gone; only a skip still counts.
  if (!frame_.current(t) && !skip_val) return;
  const std::vector<int> val = tiles_.slots_now();
  std::string line = "ans...";
  // Logs only tiles 1 to 11, because the remaining eight do not affect the count.
  for (int j = 0; j < 11 && j < int(val.size()); ++j) line += std::to_string(val[size_t(j)] + 1) + ",";
  log_info(line);
  const int count = grid::hex_placed(val);
  log_info("cnt..." + std::to_string(count));
  // clue_gate is asked only once the board is solved or skipped. If it refuses, control falls
  // through and input reopens, so the player can turn rings again.
  if ((count >= grid::kHexNeeded || skip_val) && frame_.clue_gate(seen_val)) {
    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
      invoke(this, &move_puzzle3::open_fun, 0.3f, t);
    return;
  }
  if (!frame_.current(t)) return;
  move = true;
  press = false;
}

void move_puzzle3::skip_fun() {
  skip_val = true;
  frame_.skip_ad(Global.get());
  invoke(this, &move_puzzle3::chk_fun, 0.1f, frame_.ticket());
}

void move_puzzle3::skip_visible() { frame_.skip_visible(*this, Global.get()); }

void move_puzzle3::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

}  // namespace lk
