/*
 * Runs a sliding-piece puzzle on the maze rules, with pos_ as the board's real state and the
 * Property values on the nodes as its one-based mirror. A press travels from on_frame through
 * current_target to on_clk, which offers arrows, or to btn_clk, which slides a piece. Slides and
 * skips both end in a delayed check_fun, and a success there schedules open_fun. The ticket passed
 * along ties each delayed step to the visit that scheduled it.
 */
#include "game/puzzles/grid/Move_Row_Col.h"

#include "game/core/Global.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;
namespace grid = puzzles::grid;

void Move_Row_Col::bind(Binder<Move_Row_Col>& b) {
  b.field("Skip", &Move_Row_Col::Skip);
  b.op("on_clk", &Move_Row_Col::on_clk)
      .op("btn_clk", &Move_Row_Col::btn_clk)
      .op("check_fun", &Move_Row_Col::check_fun)
      .op("skip_fun", &Move_Row_Col::skip_fun)
      .op("skip_visible", &Move_Row_Col::skip_visible)
      .op("open_fun", &Move_Row_Col::open_fun);
  // Global is static and shared by all instances, so the reset hook clears it rather than an
  // instance.
  b.reset([] { Global = {}; });
}

SceneNode* Move_Row_Col::hole(int h) const { return node().find_child("h" + std::to_string(h + 1)); }
SceneNode* Move_Row_Col::piece(int j) const { return node().find_child("b" + std::to_string(j + 1)); }

// Mirrors the rules' holes into the holes' Property: val, row, col and id ("empty", "block" or
// the piece number).
void Move_Row_Col::sync_holes() {
  const grid::Maze& m = maze();
  const std::vector<int> occ = grid::maze_occupancy(m, pos_);
  for (int h = 0; h < m.holes(); ++h) {
    SceneNode* n = hole(h);
    if (!n) continue;
    Property& p = n->add<Property>();
    p.val = h + 1;
    p.col = m.col[size_t(h)];
    p.row = m.row(h);
    // A closed hole reads "block" whatever the occupancy says; otherwise piece index 0 is written
    // as "1", and -1 as "empty".
    p.id = !m.open(h) ? "block" : occ[size_t(h)] >= 0 ? std::to_string(occ[size_t(h)] + 1) : "empty";
  }
}

void Move_Row_Col::on_first_frame() {
  Global = G::find_global(node());
  arrow_mc = node().find_child("arrow_mc");
  const grid::Maze& m = maze();
  pos_ = m.start;
  for (int n = 1; n <= 4; ++n)
    if (SceneNode* btn = arrow_mc ? arrow_mc->find_child("btn" + std::to_string(n)) : nullptr) {
      Property& p = btn->add<Property>();
      p.val = n;
      p.id = "button";
      btn->add_collider();
    }
  for (int j = 0; j < int(pos_.size()); ++j)
    if (SceneNode* b = piece(j)) {
      Property& p = b->add<Property>();
      p.id = "b_mc";
      p.val = j + 1;
      p.pos = pos_[size_t(j)] + 1;
      b->add_collider();
    }
  sync_holes();
  // Set last: until the board is filled in, on_clk shows no arrows, btn_clk slides nothing and
  // on_deactivate leaves the pieces alone.
  started_ = true;
}

void Move_Row_Col::on_activate() {
  Global = G::find_global(node());
  if (frame_.activate(*this, Global.get(), Skip, seen_val, iobj_remove, saw_another_hint))
    invoke(this, &Move_Row_Col::skip_visible, puzzles::PuzzleFrame::kSkipDelay);
}

void Move_Row_Col::on_frame() {
  SceneNode* hit = frame_.pointer_hit(*this, move);
  if (!hit) return;
  const Property* p = hit->get<Property>();
  // Must be set before the handlers run, because they take no argument and read the pressed node
  // from here.
  current_target = hit;
  if (hit->name() == "skip" || (p && p->id == "b_mc"))
    on_clk();
  else if (p && p->id == "button")
    btn_clk();
}

void Move_Row_Col::on_deactivate() {
  // False means a container view covers the puzzle, so the board stays as it is. Otherwise the
  // visit has advanced, and board tests still pending from earlier slides are stale.
  if (!frame_.deactivate(Global.get())) return;
  for (int n = 1; n <= 4; ++n)
    if (SceneNode* btn = arrow_mc ? arrow_mc->find_child("btn" + std::to_string(n)) : nullptr) btn->set_active(false);
  if (!started_) return;
  pos_ = maze().start;
  sliding_ = -1;
  for (int j = 0; j < int(pos_.size()); ++j)
    if (SceneNode* b = piece(j)) {
      // The tween has to stop before the piece is put back, or it would go on moving it towards
      // the old destination.
      scene().tweens().kill(*b);
      if (Property* p = b->get<Property>()) {
        b->local_position = p->position;
        p->id = "b_mc";
        p->val = j + 1;
        p->pos = pos_[size_t(j)] + 1;
      }
    }
  sync_holes();
  move = true;
}

// btn_clk stores the destination in pos_ before the tween starts, so that hole is where the piece
// belongs. sliding_ stays set after a slide ends by itself; finishing it then only repeats the
// placement.
void Move_Row_Col::finish_slide() {
  if (sliding_ < 0) return;
  SceneNode* b = piece(sliding_);
  SceneNode* h = hole(pos_[size_t(sliding_)]);
  if (b) {
    scene().tweens().kill(*b);
    if (h) b->local_position = {h->local_position.x, h->local_position.y, b->local_position.z};
  }
  sliding_ = -1;
}

void Move_Row_Col::on_clk() {
  SceneNode* t = current_target.get();
  if (!t) return;
  if (t->name() == "skip") {
    move = false;
    skip_val = true;
    skip_fun();
    return;
  }
  const Property* p = t->get<Property>();
  SceneNode* arrows = arrow_mc.get();
  if (!p || !arrows || !started_) return;
  arrows->set_active(true);
  clip_pos = p->pos;
  arrows->local_position = {t->local_position.x, t->local_position.y, arrows->local_position.z};
  const std::vector<int> occ = grid::maze_occupancy(maze(), pos_);
  // Directions 0 to 3 belong to btn1 to btn4, and an arrow shows only when the hole next to the
  // piece in that direction can be entered.
  for (int d = 0; d < 4; ++d)
    if (SceneNode* btn = arrows->find_child("btn" + std::to_string(d + 1)))
      btn->set_active(grid::maze_neighbour(maze(), occ, clip_pos - 1, d) >= 0);
  log_info(std::to_string(clip_pos));
}

void Move_Row_Col::btn_clk() {
  const SceneNode* t = current_target.get();
  const Property* bp = t ? t->get<Property>() : nullptr;
  if (!bp || !started_) return;
  if (SceneNode* arrows = arrow_mc.get()) arrows->set_active(false);
  const int from = clip_pos - 1;
  const std::vector<int> occ = grid::maze_occupancy(maze(), pos_);
  const int dest = grid::maze_slide(maze(), occ, from, bp->val - 1);
  if (dest < 0) return;
  const int j = from >= 0 && from < int(occ.size()) ? occ[size_t(from)] : -1;
  SceneNode* b = j >= 0 ? piece(j) : nullptr;
  SceneNode* h = hole(dest);
  if (!b || !h) {
    log_warning(node().path() + ": Move_Row_Col: hole " + std::to_string(clip_pos) + " holds no piece to slide");
    return;
  }
  // Has to come before pos_ changes: if the same piece slides again, finish_slide would otherwise
  // jump it to the new destination.
  if (sliding_ >= 0) finish_slide();
  pos_[size_t(j)] = dest;
  // pos_ is zero-based, while clip_pos and Property count from one: a slide to index 12 stores 12,
  // 13 and 13.
  clip_pos = dest + 1;
  if (Property* p = b->get<Property>()) p->pos = dest + 1;
  sync_holes();
  sliding_ = j;
  scene().tweens().move(*b, {h->local_position.x, h->local_position.y, b->local_position.z}, kSlideTime);
  invoke(this, &Move_Row_Col::check_fun, kSlideTime, frame_.ticket());
}

// Reads the board as it is when the call fires, so after two quick slides both tests see the
// latest pos_. A skip passes with count still 0 and also overrides a stale ticket. succeed returns
// false for a view already solved, so open_fun is not scheduled twice.
void Move_Row_Col::check_fun(puzzles::Ticket t) {
  if (!frame_.current(t) && !skip_val) return;
  int count = 0;
  if (!skip_val) {
    const std::vector<int>& ans = maze().answer;
    for (int j = 0; j < int(pos_.size()); ++j) {
      log_info("b" + std::to_string(j + 1) + "....pos..." + std::to_string(pos_[size_t(j)] + 1));
      if (j < int(ans.size()) && pos_[size_t(j)] == ans[size_t(j)]) ++count;
    }
    log_info("cnt..." + std::to_string(count));
  }
  if ((count >= int(pos_.size()) || skip_val) && frame_.clue_gate(seen_val)) {
    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
      invoke(this, &Move_Row_Col::open_fun, 0.3f, t);
    return;
  }
  // Only a failed test from the current visit gives pointer input back; a success returns earlier
  // and leaves move unchanged.
  if (frame_.current(t)) move = true;
}

void Move_Row_Col::skip_fun() {
  // Set here as well as in on_clk, because skip_fun is also a bound operation that can be called
  // by name.
  skip_val = true;
  frame_.skip_ad(Global.get());
  invoke(this, &Move_Row_Col::check_fun, 0.1f, frame_.ticket());
}

void Move_Row_Col::skip_visible() { frame_.skip_visible(*this, Global.get()); }

void Move_Row_Col::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

}  // namespace lk
