#include "game/puzzles/swap/backup_swap_empty1.h"

#include "game/core/Global.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;
namespace sp = swap_pieces;
namespace rules = puzzles::swap;

void backup_swap_empty1::bind(Binder<backup_swap_empty1>& b) {
  b.field("Skip", &backup_swap_empty1::Skip);
  b.op("click_fun", &backup_swap_empty1::click_fun)
      .op("move_enab_fun", &backup_swap_empty1::move_enab_fun)
      .op("check_fun", &backup_swap_empty1::check_fun)
      .op("skip_fun", &backup_swap_empty1::skip_fun)
      .op("skip_visible", &backup_swap_empty1::skip_visible)
      .op("open_fun", &backup_swap_empty1::open_fun);
  b.reset([] { Global = {}; });
}

void backup_swap_empty1::on_first_frame() {
  Global = G::find_global(node());
  for (int i = 1; i <= total_objects; ++i)
    if (SceneNode* n = sp::piece(node(), i)) {
      Property* p = sp::prepare(*n, i);
      if (i <= 2) p->pro = 1;
    }
}

void backup_swap_empty1::on_activate() {
  Global = G::find_global(node());
  if (frame_.activate(*this, Global.get(), Skip, seen_val, iobj_remove, saw_another_hint))
    invoke(this, &backup_swap_empty1::skip_visible, puzzles::PuzzleFrame::kSkipDelay);
}

void backup_swap_empty1::on_frame() {
  SceneNode* hit = frame_.pointer_hit(*this, move);
  if (!hit || (!hit->get<Property>() && hit->name() != "skip" && hit->name() != "view")) return;
  current_target = hit;
  click_fun();
}

void backup_swap_empty1::on_deactivate() {
  if (!frame_.deactivate(Global.get())) return;
  Tweens& tw = scene().tweens();
  scale_Sequence.kill();
  swap_Sequence.kill();
  sp::restore_all(tw, node(), total_objects);
  mclip1 = mclip2 = NodeRef();
  move = true;
}

void backup_swap_empty1::click_fun() {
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
  if (c->name() == "view") {
    sp::flip_neighbours(tw, node(), total_objects, rules::swap_empty_table(), mclip1.get(), 0.2f);
    return;
  }
  Property* p = c->get<Property>();
  if (!p || !move) return;
  if (p->pro == 1) {
    select(*c, *p);
    current_target = NodeRef();
    if (g && g->testing) sp::flip_neighbours(tw, node(), total_objects, rules::swap_empty_table(), c, 0.2f);
    return;
  }
  SceneNode* piece = mclip1.get();
  Property* pp = piece ? piece->get<Property>() : nullptr;
  if (p->pro != 0 || !pp) return;
  mclip2 = c;
  move = false;
  if (!move_condition || rules::listed(rules::swap_empty_table(), pp->val, p->val)) {
    if (g) g->Play_Sound("move_btn_snd");
    // The pulse pauses for the pop and starts again from the recorded scale afterwards, so the
    // two never write the scale at once.
    scale_Sequence.kill();
    tw.kill(*piece);
    piece->local_scale = pp->scale;
    sp::trade(tw, *piece, *c, state(), 0.4f);
    swap_Sequence = sp::pop(tw, *piece, pp->scale, 1.4f);
    const NodeRef ref = piece;
    swap_Sequence.append_callback(this, [this, ref] {
      SceneNode* n = ref.get();
      const Property* q = n ? n->get<Property>() : nullptr;
      if (q && mclip1.get() == n) scale_Sequence = sp::pulse(scene().tweens(), *n, q->scale);
    });
    invoke(this, &backup_swap_empty1::check_fun, 0.5f, frame_.ticket());
    return;
  }
  piece->local_scale = pp->scale;
  if (g) {
    g->Play_Sound("wrong_clk_snd");
    g->shake_effect();
  }
  sp::set_order(*c, *p);
  mclip2 = NodeRef();
  invoke(this, &backup_swap_empty1::move_enab_fun, 0.5f, frame_.ticket());
}

void backup_swap_empty1::move_enab_fun(puzzles::Ticket t) {
  if (frame_.current(t) && !frame_.solved()) move = true;
}

void backup_swap_empty1::check_fun(puzzles::Ticket t) {
  if (!frame_.current(t)) return;
  bool solved = false;
  if (!skip_val) {
    sp::settle(state(), false, true);
    solved = solved_now();
  }
  if ((solved || skip_val) && frame_.clue_gate(seen_val)) {
    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
      invoke(this, &backup_swap_empty1::open_fun, 0.3f, t);
    return;
  }
  move = true;
}

void backup_swap_empty1::skip_fun() {
  skip_val = true;
  frame_.skip_ad(Global.get());
  invoke(this, &backup_swap_empty1::check_fun, 0.1f, frame_.ticket());
}

void backup_swap_empty1::skip_visible() { frame_.skip_visible(*this, Global.get()); }

void backup_swap_empty1::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

bool backup_swap_empty1::solved_now() {
  const rules::Vals v = sp::vals(node(), total_objects);
  std::string text = "ans...";
  for (int x : v) text += std::to_string(x) + ",";
  const int count = rules::count_placed(v, ans_arr);
  log_info(text);
  log_info("cnt..." + std::to_string(count));
  return total_objects > 0 && count >= total_objects;
}

void backup_swap_empty1::select(SceneNode& piece, Property& p) {
  Tweens& tw = scene().tweens();
  scale_Sequence.kill();
  if (SceneNode* old = mclip1.get())
    if (Property* po = old->get<Property>()) {
      tw.kill(*old);
      old->local_scale = po->scale;
      sp::set_order(*old, *po);
    }
  tw.kill(piece);
  piece.local_scale = p.scale;
  sp::set_order(piece, p);
  if (G* g = Global.get()) g->Play_Sound("clk_snd");
  mclip1 = &piece;
  scale_Sequence = sp::pulse(tw, piece, p.scale);
  sp::set_order(piece, p, 5);
}

}  // namespace lk
