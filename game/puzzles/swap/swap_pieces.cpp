/*
 * Runs the tap, trade and reset steps on a board's nodes, where Property.val says which place a
 * node stands on. A tap goes through board_tap to two_tap, which writes the selection into the
 * board's own fields through the references in TwoTap. A trade only starts the tweens: the vals
 * change in settle, which the board has to call after the tweens have run and before it judges.
 * Leaving the board goes through restore_all, which undoes both the look and the vals.
 */
#include "game/puzzles/swap/swap_pieces.h"

#include <cmath>
#include <utility>

#include "game/core/Global.h"

namespace lk::swap_pieces {

SceneNode* piece(const SceneNode& board, int k) {
  if (k < 1) return nullptr;
  return board.find_child("b" + std::to_string(k));
}

SceneNode* node_at(const SceneNode& board, int count, int place) {
  for (int k = 1; k <= count; ++k) {
    SceneNode* n = piece(board, k);
    const Property* p = n ? n->get<Property>() : nullptr;
    if (p && p->val == place) return n;
  }
  return nullptr;
}

Property* prepare(SceneNode& n, int k) {
  if (!n.collider()) {
    BoxCollider& c = n.add_collider();
    if (const Sprite* s = n.sprite()) c.size = s->size;
  }
  Property& p = n.add<Property>();
  p.val = k;
  return &p;
}

puzzles::swap::Vals vals(const SceneNode& board, int count) {
  // Clamped because a negative count cast to size_t would ask for a huge list.
  puzzles::swap::Vals out(size_t(std::max(0, count)), 0);
  for (int k = 1; k <= count; ++k) {
    const SceneNode* n = piece(board, k);
    const Property* p = n ? n->get<Property>() : nullptr;
    if (p) out[size_t(k - 1)] = p->val;
  }
  return out;
}

SequenceRef pulse(Tweens& tw, SceneNode& n, Vec3 base) {
  SequenceRef s = tw.sequence();
  s.append(tw.scale(n, {base.x * 1.15f, base.y * 1.15f, base.z}, 0.5f)).append(tw.scale(n, base, 0.5f));
  // The loop has no end, so the caller must keep the returned reference to stop it, as two_tap
  // does with scale_Sequence.
  s.loops(-1, LoopType::Yoyo);
  return s;
}

SequenceRef pop(Tweens& tw, SceneNode& n, Vec3 recorded, float factor) {
  SequenceRef s = tw.sequence();
  s.append(tw.scale(n, {recorded.x * factor, recorded.y * factor, recorded.z}, 0.2f))
      .append(tw.scale(n, recorded, 0.2f));
  return s;
}

// An angle of 10.4 turns to 190 and then to 10, so the node ends on a whole degree.
void flip(Tweens& tw, SceneNode& n, float first) {
  // nearbyint rounds halves to even.
  const float r = std::nearbyint(n.local_euler.z + 180.0f);
  SequenceRef s = tw.sequence();
  s.append(tw.rotate_z(n, r, first)).append(tw.rotate_z(n, r - 180.0f, 0.5f));
}

void set_order(SceneNode& n, const Property& p, int raise) {
  if (Sprite* s = n.sprite()) s->sorting_order = p.sort_order + raise;
}

void restore(Tweens& tw, SceneNode& n, const Property& p) {
  // Killed first, as a tween still running would overwrite the values set below.
  tw.kill(n);
  n.local_position = p.position;
  n.local_scale = p.scale;
  n.local_euler = p.rotation;
  set_order(n, p);
}

void restore_all(Tweens& tw, const SceneNode& board, int count) {
  for (int i = 1; i <= count; ++i) {
    SceneNode* n = piece(board, i);
    Property* p = n ? n->get<Property>() : nullptr;
    if (!p) continue;
    restore(tw, *n, *p);
    // restore leaves val alone; without this the piece would be back home on screen while the
    // rules still had it on its traded place.
    p->val = i;
  }
}

void glow(SceneNode& n, bool on) {
  if (SceneNode* g = n.find_child("glow")) g->set_active(on);
}

void trade(Tweens& tw, SceneNode& a, SceneNode& b, TwoTap s, float duration, Ease ease) {
  s.temp_pos1 = a.local_position;
  s.temp_pos2 = b.local_position;
  tw.move(a, {s.temp_pos2.x, s.temp_pos2.y, 0}, duration).ease(ease);
  tw.move(b, {s.temp_pos1.x, s.temp_pos1.y, 0}, duration).ease(ease);
  if (const Property* pa = a.get<Property>()) set_order(b, *pa, 5);
}

Tap two_tap(Tweens& tw, Global* g, const puzzles::swap::Table& table, bool listed_only, TwoTap s, SceneNode& tapped) {
  Property* p = tapped.get<Property>();
  if (!p) return Tap::Nothing;
  SceneNode* first = s.mclip1.get();
  Property* p1 = first ? first->get<Property>() : nullptr;
  // A first node that is gone or has no Property counts as no selection, so the tap starts a new
  // one.
  if (!p1) {
    if (g) g->Play_Sound("clk_snd");
    s.mclip1 = &tapped;
    s.scale_Sequence = pulse(tw, tapped, tapped.local_scale);
    set_order(tapped, *p, 5);
    return Tap::Selected;
  }
  if (first == &tapped) return Tap::Nothing;
  s.mclip2 = &tapped;
  s.scale_Sequence.kill();
  tw.kill(*first);
  // The pulse can be stopped at any point of its swing, so the scale has to be set back here.
  first->local_scale = p1->scale;
  if (!listed_only || puzzles::swap::listed(table, p1->val, p->val)) {
    if (g) g->Play_Sound("move_btn_snd");
    // Both selected nodes stay set after this, because settle needs them to exchange the vals.
    trade(tw, *first, tapped, s, 0.2f);
    return Tap::Traded;
  }
  if (g) {
    g->Play_Sound("wrong_clk_snd");
    g->shake_effect();
  }
  set_order(*first, *p1);
  set_order(tapped, *p);
  s.mclip1 = s.mclip2 = NodeRef();
  return Tap::Refused;
}

void settle(TwoTap s, bool clear_first, bool clear_second) {
  SceneNode* a = s.mclip1.get();
  SceneNode* b = s.mclip2.get();
  Property* pa = a ? a->get<Property>() : nullptr;
  Property* pb = b ? b->get<Property>() : nullptr;
  if (pa && pb) {
    // With b2 and b5 on their own places, b2 gets val 5 and b5 gets val 2. The recorded positions
    // are not exchanged, so restore still finds each node's home.
    std::swap(pa->val, pb->val);
    set_order(*a, *pa, clear_first ? 0 : 5);
    set_order(*b, *pb);
  }
  // Runs even when nothing was exchanged. A first node that is kept stays selected, which is why
  // it also stays raised above.
  if (clear_first) s.mclip1 = NodeRef();
  if (clear_second) s.mclip2 = NodeRef();
}

void flip_neighbours(Tweens& tw, const SceneNode& board, int count, const puzzles::swap::Table& table,
                     const SceneNode* selected, float first) {
  const Property* p = selected ? selected->get<Property>() : nullptr;
  if (!p) return;
  for (int t : puzzles::swap::neighbours(table, p->val))
    if (SceneNode* n = node_at(board, count, t)) flip(tw, *n, first);
}

Tap board_tap(Tweens& tw, Global* g, const SceneNode& board, int count, const puzzles::swap::Table& table,
              bool listed_only, TwoTap s, SceneNode& tapped, float flip_time) {
  // Tested before two_tap so that a tap on the view leaves the selection as it is; with nothing
  // selected it flips nothing.
  if (tapped.name() == "view") {
    flip_neighbours(tw, board, count, table, s.mclip1.get(), flip_time);
    return Tap::Nothing;
  }
  const Tap r = two_tap(tw, g, table, listed_only, s, tapped);
  if (r == Tap::Selected && g && g->testing) flip_neighbours(tw, board, count, table, &tapped, flip_time);
  return r;
}

}  // namespace lk::swap_pieces
