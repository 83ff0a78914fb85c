/*
 * Sorts taps in click_fun: a ring button goes through ring_press to move_fun, a first piece
 * becomes the selection in mclip1, and an empty place takes the selected piece if the jump is
 * allowed. Property.val holds the place a node stands on. A ring turn writes the new places at
 * once, while a jump leaves mclip1 and mclip2 set for settle_move. Both set move to false and end
 * in judge_later; a board tap that fits no case goes to refuse.
 */
#include "game/puzzles/swap/Swap_Move.h"

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;
namespace sp = swap_pieces;
namespace rules = puzzles::swap;

void Swap_Move::bind(Binder<Swap_Move>& b) {
  bind_board(b);
  // total_objects and move_condition belong to the base class, so their member pointers have the
  // base's type; the casts make them members of Swap_Move like the other fields.
  b.field("total_objects", static_cast<int Swap_Move::*>(&Swap_Move::total_objects));
  b.field("how_many_empty", &Swap_Move::how_many_empty);
  b.field("total_buttons", &Swap_Move::total_buttons);
  b.field("ans_arr", &Swap_Move::ans_arr);
  b.field("move_condition", static_cast<bool Swap_Move::*>(&Swap_Move::move_condition));
  b.op("click_fun", &Swap_Move::click_fun).op("move_fun", &Swap_Move::move_fun);
}

void Swap_Move::on_first_frame() {
  Global = G::find_global(node());
  for (int i = 1; i <= total_objects; ++i)
    if (SceneNode* n = sp::piece(node(), i)) {
      Property* p = sp::prepare(*n, i);
      // With total_objects 12 and how_many_empty 2 this marks b11 and b12. The id stays with the
      // node, so it still counts as empty after it has traded places.
      if (i > total_objects - how_many_empty) p->id = "empty";
    }
  for (int k = 1; k <= total_buttons; ++k)
    if (SceneNode* n = node().find_child("btn" + std::to_string(k))) sp::prepare(*n, k);
}

void Swap_Move::click_fun() {
  SceneNode* c = current_target.get();
  if (!c || tapped_skip(*c)) return;
  G* g = Global.get();
  Tweens& tw = scene().tweens();
  if (c->name().find("btn") != std::string::npos) {
    ring_press(*c);
    return;
  }
  if (c->name() == "view") {
    sp::flip_neighbours(tw, node(), total_objects, rules::swap_move_jumps(), mclip1.get(), 0.5f);
    return;
  }
  Property* p = c->get<Property>();
  if (!p) return;
  SceneNode* sel = mclip1.get();
  Property* ps = sel ? sel->get<Property>() : nullptr;
  const bool empty = p->id == "empty";
  // Only a first tap selects: with a piece already selected, a second piece falls through to
  // refuse, as does one whose place has no jump targets.
  if (!ps && !empty && !rules::neighbours(rules::swap_move_jumps(), p->val).empty()) {
    if (g) g->Play_Sound("clk_snd");
    mclip1 = c;
    scale_Sequence = sp::pulse(tw, *c, c->local_scale);
    sp::set_order(*c, *p, 5);
    current_target = NodeRef();
    if (g && g->testing) sp::flip_neighbours(tw, node(), total_objects, rules::swap_move_jumps(), c, 0.5f);
    return;
  }
  if (ps && empty) {
    mclip2 = c;
    scale_Sequence.kill();
    tw.kill(*sel);
    sel->local_scale = ps->scale;
    // Both values are places, not node numbers, since either node may have moved before. With
    // move_condition false any empty place will do.
    if (!move_condition || rules::listed(rules::swap_move_jumps(), ps->val, p->val)) {
      if (g) g->Play_Sound("move_btn_snd");
      move = false;
      sp::trade(tw, *sel, *c, state(), 0.2f);
      judge_later();
      return;
    }
  }
  refuse();
}

void Swap_Move::ring_press(SceneNode& button) {
  // The ring number is the name after "btn"; anything else is a scene-data error.
  const IntParse n = parse_int(button.name().size() > 3 ? std::string_view(button.name()).substr(3) : "");
  const auto& rings = rules::swap_move_rings();
  if (!n.ok() || n.value < 1 || size_t(n.value) >= rings.size()) {
    log_error(button.path() + " Swap_Move: \"" + button.name() + "\" names no ring 1 ... " +
              std::to_string(rings.size() - 1));
    return;
  }
  // The whole ring is tested before anything changes, so a refused press leaves the board as it
  // was. Ring places count from 0, nodes from 1.
  for (int place0 : rings[size_t(n.value)].places)
    if (!sp::piece(node(), place0 + 1) || place0 + 1 > total_objects) {
      log_error(button.path() + " Swap_Move: ring " + std::to_string(n.value) + " names place " +
                std::to_string(place0 + 1) + ", which has no board node");
      return;
    }
  if (G* g = Global.get()) g->Play_Sound("clk_snd");
  // Clears the marks of the last press: pro 1 means not yet moved in this turn.
  for (int i = 1; i <= total_objects; ++i)
    if (SceneNode* b = sp::piece(node(), i))
      if (Property* p = b->get<Property>()) p->pro = 1;
  count1 = 0;
  ring = n.value;
  move_fun();
}

void Swap_Move::move_fun() {
  const auto& rings = rules::swap_move_rings();
  if (ring < 1 || size_t(ring) >= rings.size()) return;
  const puzzles::rules::Ring& r = rings[size_t(ring)];
  Tweens& tw = scene().tweens();
  move = false;
  // Every node on the ring moves in this frame: walk the ring's places in order, moving the first
  // not yet moved node on each; pro 2 keeps a node that just arrived from moving again.
  for (count1 = 0; size_t(count1) < r.size(); ++count1) {
    const int place = r.places[size_t(count1)] + 1;
    const int next = *r.next(place - 1) + 1;
    SceneNode* found = nullptr;
    // Where the ring leads from place 1 to 2, the node from 1 now has val 2 and pro 2, so at place
    // 2 two nodes can match by val; pro 1 picks the one still to move.
    for (int i = 1; i <= total_objects && !found; ++i) {
      SceneNode* b = sp::piece(node(), i);
      Property* p = b ? b->get<Property>() : nullptr;
      if (p && p->val == place && p->pro == 1) found = b;
    }
    if (!found) continue;  // nothing stands there: the ring goes on
    Property* p = found->get<Property>();
    const SceneNode* dest = sp::piece(node(), next);
    const Property* pd = dest ? dest->get<Property>() : nullptr;
    p->val = next;
    p->pro = 2;
    if (pd) tw.move(*found, {pd->position.x, pd->position.y, 0}, 0.5f);
  }
  judge_later(0.5f);
}

void Swap_Move::refuse() {
  G* g = Global.get();
  if (g) {
    g->Play_Sound("wrong_clk_snd");
    g->shake_effect();
  }
  Tweens& tw = scene().tweens();
  if (SceneNode* sel = mclip1.get())
    if (Property* p = sel->get<Property>()) {
      // The pulse is stopped before the recorded scale goes back, or it could write over it.
      scale_Sequence.kill();
      tw.kill(*sel);
      sel->local_scale = p->scale;
      sp::set_order(*sel, *p);
    }
  if (SceneNode* e = mclip2.get())
    if (Property* p = e->get<Property>()) sp::set_order(*e, *p);
  mclip1 = mclip2 = NodeRef();
}

}  // namespace lk
