/*
 * Moves a selected piece from one empty place to the next. click_fun tells pieces from places by
 * Property.pro, hands a piece to select, and trades it with an allowed place before judge_later
 * ends the move. mclip1 holds the selected piece and mclip2 the place it is moving to.
 * scale_Sequence pulses the piece and swap_Sequence pops it, so the pulse is stopped before a pop
 * and restarted by the pop's callback.
 */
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
  bind_board(b);
  b.op("click_fun", &backup_swap_empty1::click_fun).op("move_enab_fun", &backup_swap_empty1::move_enab_fun);
}

void backup_swap_empty1::on_first_frame() {
  Global = G::find_global(node());
  for (int i = 1; i <= total_objects; ++i)
    if (SceneNode* n = sp::piece(node(), i)) {
      Property* p = sp::prepare(*n, i);
      if (i <= 2) p->pro = 1;
    }
}

void backup_swap_empty1::click_fun() {
  SceneNode* c = current_target.get();
  if (!c || tapped_skip(*c)) return;
  G* g = Global.get();
  Tweens& tw = scene().tweens();
  if (c->name() == "view") {
    sp::flip_neighbours(tw, node(), total_objects, rules::swap_empty_table(), mclip1.get(), 0.2f);
    return;
  }
  Property* p = c->get<Property>();
  // Comes after the skip and view branches, so within this method a closed move holds back only
  // taps on board nodes.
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
  // Closed before the test, so both outcomes begin with input off; a refusal opens it through
  // move_enab_fun after 0.5 s.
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
      // The reference is looked up again after the pop: the pulse resumes only if the piece still
      // exists and is still the selected one.
      if (q && mclip1.get() == n) scale_Sequence = sp::pulse(scene().tweens(), *n, q->scale);
    });
    judge_later(0.5f);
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
  // A release scheduled before a reset, or arriving on a solved board, must not open input.
  if (frame_.current(t) && !frame_.solved()) move = true;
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
  // Done for the new piece too, since it may be the old one tapped again; the pulse then starts
  // from the recorded scale.
  tw.kill(piece);
  piece.local_scale = p.scale;
  sp::set_order(piece, p);
  if (G* g = Global.get()) g->Play_Sound("clk_snd");
  mclip1 = &piece;
  scale_Sequence = sp::pulse(tw, piece, p.scale);
  sp::set_order(piece, p, 5);
}

}  // namespace lk
