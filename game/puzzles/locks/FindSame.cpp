/*
 * Carries the pair game from a tap to its verdict. on_frame passes the tapped node to click_fun,
 * which remembers a first card and, on the second, closes input through move and schedules
 * cond_chk. That test marks a match and lets check_fun count, or turns both cards back and leaves
 * the reopening to enable_fun. Property.pro records whether a card is matched. The pair test and
 * the reopening carry the ticket of their visit, so on_deactivate can reset the cards while such
 * calls are still pending.
 */
#include "game/puzzles/locks/FindSame.h"

#include "game/core/Global.h"
#include "game/rooms/Property.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

namespace {
// Only the scale of "ans" changes here, not its active flag; a card without that child is left as
// it is.
void set_face(SceneNode& card, float scale) {
  if (SceneNode* ans = card.find_child("ans")) ans->local_scale = {scale, scale, scale};
}
}  // namespace

void FindSame::bind(Binder<FindSame>& b) {
  b.field("Skip", &FindSame::Skip);
  b.op("click_fun", &FindSame::click_fun)
      .op("cond_chk", &FindSame::cond_chk)
      .op("enable_fun", &FindSame::enable_fun)
      .op("check_fun", &FindSame::check_fun)
      .op("skip_fun", &FindSame::skip_fun)
      .op("skip_visible", &FindSame::skip_visible)
      .op("open_fun", &FindSame::open_fun);
  b.reset([] { Global = {}; });
}

void FindSame::on_first_frame() {
  Global = G::find_global(node());
  for (int i = 1; i <= total_objects; ++i) {
    SceneNode* c = card(i);
    if (!c) continue;
    c->add_collider();
    c->add<Property>().val = i;
    set_face(*c, 0);
  }
}

void FindSame::on_activate() {
  Global = G::find_global(node());
  if (frame_.activate(*this, Global.get(), Skip, seen_val, iobj_remove, saw_another_hint))
    invoke(this, &FindSame::skip_visible, puzzles::PuzzleFrame::kSkipDelay);
}

void FindSame::on_frame() {
  SceneNode* hit = frame_.pointer_hit(*this, move);
  if (!hit || (!hit->get<Property>() && hit->name() != "skip")) return;
  current_target = hit;
  click_fun();
}

void FindSame::on_deactivate() {
  if (!frame_.deactivate(Global.get())) return;
  // The turns stop before the faces are reset, since a running sequence could still show a face
  // from its half-way callback.
  scale_Sequence.kill();
  scale_Sequence2.kill();
  for (int i = 1; i <= total_objects; ++i) {
    SceneNode* c = card(i);
    Property* p = c ? c->get<Property>() : nullptr;
    if (!p) continue;
    scene().tweens().kill(*c);
    c->local_scale = p->scale;
    c->local_euler = {0, 0, 0};
    p->val = i;
    p->pro = 0;
    set_face(*c, 0);
  }
  move = true;
  mclip1 = mclip2 = NodeRef();
}

void FindSame::click_fun() {
  SceneNode* c = current_target.get();
  if (!c) return;
  if (c->name() == "skip") {
    move = false;
    skip_val = true;
    skip_fun();
    return;
  }
  Property* p = c->get<Property>();
  // A matched card stays out of play until on_deactivate sets pro back to 0.
  if (!p || p->pro == 1) return;
  SceneNode* first = mclip1.get();
  if (!first) {
    if (G* g = Global.get()) g->Play_Sound("clk_snd");
    mclip1 = c;
    scale_Sequence = turn(*c, true);
    current_target = NodeRef();
    return;
  }
  // Without this a second tap on the open card would pair it with itself, and equal ids would
  // count as a match.
  if (c == first) return;
  mclip2 = c;
  move = false;
  scale_Sequence2 = turn(*c, true);
  // One turn lasts 0.5 s + 0.5 s, so the second card lies flat when the pair is tested.
  invoke(this, &FindSame::cond_chk, 1.0f, frame_.ticket());
}

void FindSame::cond_chk(puzzles::Ticket t) {
  if (!frame_.current(t)) return;
  SceneNode* a = mclip1.get();
  SceneNode* b = mclip2.get();
  Property* pa = a ? a->get<Property>() : nullptr;
  Property* pb = b ? b->get<Property>() : nullptr;
  if (!pa || !pb) return;
  if (SceneNode* ans = b->find_child("ans")) ans->set_active(true);
  if (pa->id == pb->id) {
    pa->pro = pb->pro = 1;
    check_fun(t);
  } else {
    scale_Sequence = turn(*a, false);
    scale_Sequence2 = turn(*b, false);
    // The turn back takes 1 s; the further 0.1 s keeps input closed until both cards have come to
    // rest.
    invoke(this, &FindSame::enable_fun, 1.1f, t);
  }
  mclip1 = mclip2 = NodeRef();
}

void FindSame::enable_fun(puzzles::Ticket t) {
  if (frame_.current(t)) move = true;
}

void FindSame::check_fun(puzzles::Ticket t) {
  // Cards are counted, not pairs: the fifth match gives 10 of 10. A missing card adds nothing, so
  // without a skip all of them must exist.
  int matched = 0;
  for (int i = 1; i <= total_objects; ++i) {
    const SceneNode* c = card(i);
    const Property* p = c ? c->get<Property>() : nullptr;
    if (p && p->pro != 0) ++matched;
  }
  if ((matched >= total_objects || skip_val) && frame_.clue_gate(seen_val)) {
    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
      invoke(this, &FindSame::open_fun, 0.3f, t);
    return;
  }
  move = true;
}

void FindSame::skip_fun() {
  skip_val = true;
  frame_.skip_ad(Global.get());
  invoke(this, &FindSame::check_fun, 0.1f, frame_.ticket());
}

void FindSame::skip_visible() { frame_.skip_visible(*this, Global.get()); }

void FindSame::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

// The card turns to 90 degrees and back to 0 rather than on to 180, so the face is never seen
// mirrored. The callback holds a NodeRef because the card may be gone by the time it runs.
SequenceRef FindSame::turn(SceneNode& c, bool face_up) {
  Tweens& tw = scene().tweens();
  SequenceRef s = tw.sequence();
  SceneNode* cp = &c;
  const NodeRef ref = cp;
  s.append(tw.rotate_y(c, 90, 0.5f))
      .append_callback(this,
                       [ref, face_up] {
                         if (SceneNode* n = ref.get()) set_face(*n, face_up ? 1.f : 0.f);
                       })
      .append(tw.rotate_y(c, 0, 0.5f));
  return s;
}

SceneNode* FindSame::card(int i) const { return node().find_child("b" + std::to_string(i)); }

}  // namespace lk
