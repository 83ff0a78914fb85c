/*
 * Plays peg jumps on nodes whose sprite tells peg from hole and whose Property.val tells which
 * cell they stand on. A pressed node goes from on_frame to click_fun, which selects a peg or
 * starts a jump; check_fun follows 0.3 s later, makes the trade of cells final and counts the
 * pegs. mclip1 and mclip2 carry the moving pair between the two. check_fun and open_fun are
 * scheduled with the frame's ticket, which ties them to the visit they were started in.
 */
#include "game/puzzles/swap/Swap_Puzzle2.h"

#include <algorithm>
#include <utility>

#include "game/core/Global.h"
#include "game/puzzles/swap/swap_pieces.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;
namespace sp = swap_pieces;
namespace rules = puzzles::swap;

void Swap_Puzzle2::bind(Binder<Swap_Puzzle2>& b) {
  b.field("hiden_path", &Swap_Puzzle2::hiden_path);
  b.field("Skip", &Swap_Puzzle2::Skip);
  b.op("click_fun", &Swap_Puzzle2::click_fun)
      .op("glow_remove", &Swap_Puzzle2::glow_remove)
      .op("check_fun", &Swap_Puzzle2::check_fun)
      .op("skip_fun", &Swap_Puzzle2::skip_fun)
      .op("skip_visible", &Swap_Puzzle2::skip_visible)
      .op("open_fun", &Swap_Puzzle2::open_fun);
  b.reset([] { Global = {}; });
}

void Swap_Puzzle2::on_first_frame() {
  Global = G::find_global(node());
  for (int i = 1; i <= total_objects; ++i)
    if (SceneNode* c = sp::piece(node(), i)) sp::prepare(*c, i);
  empty_listed_cells(true);
}

void Swap_Puzzle2::on_activate() {
  Global = G::find_global(node());
  if (frame_.activate(*this, Global.get(), Skip, seen_val, iobj_remove, saw_another_hint))
    invoke(this, &Swap_Puzzle2::skip_visible, puzzles::PuzzleFrame::kSkipDelay);
}

void Swap_Puzzle2::on_frame() {
  SceneNode* hit = frame_.pointer_hit(*this, move);
  // Board cells are known by their Property; the skip and view buttons are let through by name.
  if (!hit || (!hit->get<Property>() && hit->name() != "skip" && hit->name() != "view")) return;
  current_target = hit;
  click_fun();
}

void Swap_Puzzle2::on_deactivate() {
  if (!frame_.deactivate(Global.get())) return;
  Tweens& tw = scene().tweens();
  scale_Sequence.kill();
  for (int i = 1; i <= total_objects; ++i) {
    SceneNode* c = sp::piece(node(), i);
    Property* p = c ? c->get<Property>() : nullptr;
    if (!p) continue;
    sp::restore(tw, *c, *p);
    p->val = i;
    // Pegs that were jumped come back here along with the starting holes, so empty_listed_cells
    // must run after this loop to empty those holes again.
    if (Sprite* s = c->sprite()) s->enabled = true;
  }
  empty_listed_cells(false);
  glow_remove();
  mclip1 = mclip2 = mid_mc = NodeRef();
  move = true;
}

void Swap_Puzzle2::click_fun() {
  SceneNode* c = current_target.get();
  if (!c) return;
  G* g = Global.get();
  Tweens& tw = scene().tweens();
  if (c->name() == "skip") {
    move = false;
    skip_val = true;
    skip_fun();
    return;
  }
  SceneNode* sel = mclip1.get();
  Property* ps = sel ? sel->get<Property>() : nullptr;
  if (c->name() == "view") {
    if (!ps) return;
    for (const rules::Jump& j : rules::peg_jumps(ps->val))
      if (SceneNode* t = sp::node_at(node(), total_objects, j.target)) sp::flip(tw, *t, 0.2f);
    return;
  }
  Property* p = c->get<Property>();
  if (!p) return;
  glow_remove();
  if (is_peg(c)) {
    // Runs before the pulse starts so that local_scale is the recorded one even when the selected
    // peg is tapped again; otherwise a scale caught in mid-pulse would be passed on.
    drop_selection();
    if (g) g->Play_Sound("clk_snd");
    mclip1 = c;
    scale_Sequence = sp::pulse(tw, *c, c->local_scale);
    sp::set_order(*c, *p, 5);
    current_target = NodeRef();
    for (const rules::Jump& j : rules::peg_jumps(p->val)) {
      SceneNode* target = sp::node_at(node(), total_objects, j.target);
      SceneNode* over = sp::node_at(node(), total_objects, j.over);
      // A listed target lights only if a jump to it would be accepted: a peg between and no peg on
      // the target itself.
      if (target) sp::glow(*target, over && is_peg(over) && !is_peg(target));
    }
    return;
  }
  if (!ps || c == sel) return;
  mclip2 = c;
  scale_Sequence.kill();
  tw.kill(*sel);
  sel->local_scale = ps->scale;
  int over_cell = 0;
  // 0 stands for no listed jump, as cells count from 1. For a jump from cell 24 to 26, over_cell
  // is 25, and that cell must hold a peg for the move to go on.
  for (const rules::Jump& j : rules::peg_jumps(ps->val))
    if (j.target == p->val) over_cell = j.over;
  SceneNode* over = over_cell ? sp::node_at(node(), total_objects, over_cell) : nullptr;
  if (over && is_peg(over)) {
    mid_mc = over;
    // is_peg has already shown that the sprite exists. Disabling it takes the peg out of the count
    // that check_fun makes.
    over->sprite()->enabled = false;
    if (g) g->Play_Sound("move_btn_snd");
    move = false;
    temp_pos1 = sel->local_position;
    temp_pos2 = c->local_position;
    // The hole's node moves to the peg's old place in exchange, so that cell keeps a node that can
    // be tapped.
    tw.move(*sel, {temp_pos2.x, temp_pos2.y, 0}, 0.2f);
    tw.move(*c, {temp_pos1.x, temp_pos1.y, 0}, 0.2f);
    invoke(this, &Swap_Puzzle2::check_fun, 0.3f, frame_.ticket());
    return;
  }
  if (g) {
    g->Play_Sound("wrong_clk_snd");
    g->shake_effect();
  }
  sp::set_order(*sel, *ps);
  sp::set_order(*c, *p);
  mclip1 = mclip2 = NodeRef();
}

void Swap_Puzzle2::glow_remove() {
  for (int i = 1; i <= total_objects; ++i)
    if (SceneNode* c = sp::piece(node(), i)) sp::glow(*c, false);
}

void Swap_Puzzle2::check_fun(puzzles::Ticket t) {
  // A reset since the move was scheduled already put the board back and reopened input.
  if (!frame_.current(t)) return;
  if (!skip_val) {
    SceneNode* a = mclip1.get();
    SceneNode* b = mclip2.get();
    Property* pa = a ? a->get<Property>() : nullptr;
    Property* pb = b ? b->get<Property>() : nullptr;
    if (pa && pb) {
      // The cells change hands only now, and before board() reads val: a jump from 24 to 26 leaves
      // the peg's node with 26 and the hole's node with 24.
      std::swap(pa->val, pb->val);
      sp::set_order(*a, *pa);
      sp::set_order(*b, *pb);
    }
    mclip1 = mclip2 = NodeRef();
  }
  const int count = rules::peg_count(board());
  log_info("cnt..." + std::to_string(count));
  // A skip stands in for the single peg but still has to pass the clue gate. If either part fails,
  // input opens again below.
  if ((count == 1 || skip_val) && frame_.clue_gate(seen_val)) {
    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
      invoke(this, &Swap_Puzzle2::open_fun, 0.3f, t);
    return;
  }
  move = true;
}

void Swap_Puzzle2::skip_fun() {
  skip_val = true;
  frame_.skip_ad(Global.get());
  // Ends in check_fun like a move does, so a reset within the 0.1 s cancels the skip.
  invoke(this, &Swap_Puzzle2::check_fun, 0.1f, frame_.ticket());
}

void Swap_Puzzle2::skip_visible() { frame_.skip_visible(*this, Global.get()); }

void Swap_Puzzle2::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

rules::PegBoard Swap_Puzzle2::board() const {
  rules::PegBoard b;
  for (int i = 1; i <= total_objects; ++i) {
    const SceneNode* c = sp::piece(node(), i);
    const Property* p = c ? c->get<Property>() : nullptr;
    if (!p) continue;
    // Cells are keyed by val, not by i, because jumps take nodes away from the cell they are named
    // for.
    b.cells = rules::with_cell(b.cells, p->val, true);
    if (is_peg(c)) b.pegs = rules::with_cell(b.pegs, p->val, true);
  }
  return b;
}

bool Swap_Puzzle2::is_peg(const SceneNode* n) const {
  const Sprite* s = n ? n->sprite() : nullptr;
  return s && s->enabled;
}

void Swap_Puzzle2::drop_selection() {
  SceneNode* sel = mclip1.get();
  Property* ps = sel ? sel->get<Property>() : nullptr;
  scale_Sequence.kill();
  if (ps) {
    scene().tweens().kill(*sel);
    sel->local_scale = ps->scale;
    sp::set_order(*sel, *ps);
  }
  mclip1 = NodeRef();
}

// The max keeps a negative total_objects from turning into a huge size_t. Numbers above
// total_objects are refused even if the scene has a node of that name.
void Swap_Puzzle2::empty_listed_cells(bool first_start) {
  // The board's first start reads only as many entries as there are cells; a reset reads them
  // all. Either way an entry naming no cell is skipped with one line.
  const size_t n = first_start ? std::min(hiden_path.size(), size_t(std::max(0, total_objects))) : hiden_path.size();
  for (size_t i = 0; i < n; ++i) {
    const int k = hiden_path[i];
    SceneNode* c = k <= total_objects ? sp::piece(node(), k) : nullptr;
    Sprite* s = c ? c->sprite() : nullptr;
    if (!s) {
      log_error(node().path() + " Swap_Puzzle2.hiden_path: no cell \"b" + std::to_string(k) + "\" with a sprite");
      continue;
    }
    s->enabled = false;
  }
}

}  // namespace lk
