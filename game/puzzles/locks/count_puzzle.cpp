/*
 * Turns taps on tiles into swaps and tests the board after each swap. on_frame passes the hit tile
 * to click_fun, which keeps it as the first pick or starts both moves and schedules check_fun;
 * that trades the recorded values, compares the sums and either hands success to the frame, with
 * open_fun to follow, or reopens input through `move`. The sums are read from the tiles' live
 * positions, so the check must come after the moves have ended.
 */
#include "game/puzzles/locks/count_puzzle.h"

#include <utility>

#include "game/core/Global.h"
#include "game/rooms/Property.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;

void count_puzzle::bind(Binder<count_puzzle>& b) {
  b.op("click_fun", &count_puzzle::click_fun)
      .op("check_fun", &count_puzzle::check_fun)
      .op("open_fun", &count_puzzle::open_fun);
  b.reset([] { Global = {}; });
}

void count_puzzle::on_first_frame() {
  Global = G::find_global(node());
  for (int i = 1; i <= total_objects; ++i) {
    SceneNode* tile = node().find_child("b" + std::to_string(i));
    if (!tile) continue;
    if (!tile->get<Property>()) {
      tile->add<Property>();
      tile->add_collider();
    }
    tile->get<Property>()->val = i;
  }
}

void count_puzzle::on_activate() {
  Global = G::find_global(node());
  frame_.activate(*this, Global.get(), false, seen_val, iobj_remove, saw_another_hint);
}

void count_puzzle::on_frame() {
  if (SceneNode* hit = frame_.pointer_hit(*this, move)) {
    current_target = hit;
    click_fun();
  }
}

void count_puzzle::on_deactivate() {
  if (!frame_.deactivate(Global.get())) return;
  Tweens& tw = scene().tweens();
  scale_Sequence.kill();
  // child_count() is the upper limit here, not total_objects, so swapped tiles beyond the prepared
  // ones go back too; with 12 children the names b1 ... b12 are tried.
  for (size_t k = 1; k <= node().child_count(); ++k) {
    SceneNode* tile = node().find_child("b" + std::to_string(k));
    Property* p = tile ? tile->get<Property>() : nullptr;
    if (!p) continue;
    tw.kill(*tile);
    tile->local_position = p->position;
    tile->local_scale = p->scale;
    if (Sprite* s = tile->sprite()) s->sorting_order = p->sort_order;
    p->val = int(k);
  }
  mclip1 = mclip2 = NodeRef();
  move = true;
}

void count_puzzle::click_fun() {
  SceneNode* tile = current_target.get();
  Property* p = tile ? tile->get<Property>() : nullptr;
  if (!p) return;
  G* g = Global.get();
  Tweens& tw = scene().tweens();
  SceneNode* first = mclip1.get();
  if (!first) {
    if (g) g->Play_Sound("clk_snd");
    mclip1 = tile;
    const Vec3 s = p->scale;
    scale_Sequence = tw.sequence();
    scale_Sequence.append(tw.scale(*tile, {s.x * 1.15f, s.y * 1.15f, s.z}, 0.5f)).append(tw.scale(*tile, s, 0.5f));
    // The pulse repeats without end, so the second tap or on_deactivate has to kill it.
    scale_Sequence.loops(-1, LoopType::Yoyo);
    current_target = NodeRef();
    if (Sprite* sp = tile->sprite()) sp->sorting_order = p->sort_order + 5;
    return;
  }
  if (tile == first) return;
  Property* p1 = first->get<Property>();
  mclip2 = tile;
  // The pulse may stop anywhere between 1 and 1.15 times the size, so the recorded scale is
  // written back after the kill.
  scale_Sequence.kill();
  tw.kill(*first);
  if (p1) first->local_scale = p1->scale;
  if (g) g->Play_Sound("move_btn_snd");
  move = false;
  temp_pos1 = first->local_position;
  temp_pos2 = tile->local_position;
  tw.move(*first, {temp_pos2.x, temp_pos2.y, 0}, 0.2f);
  tw.move(*tile, {temp_pos1.x, temp_pos1.y, 0}, 0.2f);
  if (Sprite* sp = tile->sprite()) sp->sorting_order = (p1 ? p1->sort_order : 0) + 5;
  // The check runs 0.1 s after the 0.2 s moves end, when both tiles stand on their new places.
  invoke(this, &count_puzzle::check_fun, 0.3f, frame_.ticket());
}

void count_puzzle::check_fun(puzzles::Ticket t) {
  // The reset of a later deactivation already undid this swap and reopened input.
  if (!frame_.current(t)) return;
  Property* a = mclip1 ? mclip1->get<Property>() : nullptr;
  Property* b = mclip2 ? mclip2->get<Property>() : nullptr;
  if (a && b) std::swap(a->val, b->val);
  mclip1 = mclip2 = NodeRef();
  // clue_gate comes last, so it is asked only when both sums are right.
  if (row_sum() == kTarget && column_sum() == kTarget && frame_.clue_gate(seen_val)) {
    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
      invoke(this, &count_puzzle::open_fun, 0.3f, t);
    // `move` stays false on this path, so no new swap starts over the solved board.
    return;
  }
  move = true;
}

void count_puzzle::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

int count_puzzle::row_sum() const {
  int sum = 0;
  for (int i = 1; i <= total_objects; ++i) {
    const SceneNode* tile = node().find_child("b" + std::to_string(i));
    const Property* p = tile ? tile->get<Property>() : nullptr;
    // A tile at (0, 0) counts in both sums: with 5 points there, the rest of the row and the rest
    // of the column must each add 6.
    if (p && tile->local_position.y == 0) sum += p->pro;
  }
  return sum;
}

int count_puzzle::column_sum() const {
  int sum = 0;
  for (int i = 1; i <= total_objects; ++i) {
    const SceneNode* tile = node().find_child("b" + std::to_string(i));
    const Property* p = tile ? tile->get<Property>() : nullptr;
    if (p && tile->local_position.x == 0) sum += p->pro;
  }
  return sum;
}

}  // namespace lk
