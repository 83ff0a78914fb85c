/*
 * Keeps a shuffled picture board on which two tapped tiles trade places. start records the slot
 * positions and gives each tile a shuffled val, and lay_out later moves the nodes to match. tap
 * fills mclip1 with the first tile and mclip2 with the second, then starts the slides; finish_swap
 * exchanges the vals and clears both. While mclip2 is set further taps are ignored, so a started
 * swap has to be ended by finish_swap or leave.
 */
#include "game/puzzles/grid/photo_tiles.h"

#include <algorithm>

#include "game/core/Global.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/scene.h"

namespace lk::puzzles::grid {

// The nodes must still be in their scene layout, because their current positions become the slots.
// With change_arr 3, 1, 2 tile 1 gets val 3, but it does not move until lay_out runs.
void PhotoTiles::start(Behaviour& owner, int tiles, int rows, const std::string& picture) {
  rows_ = rows;
  change_arr.clear();
  for (int i = 1; i <= tiles; ++i) change_arr.push_back(i);
  lk::Global::Shuffle_int_Array(change_arr);
  tiles_.clear();
  slot_pos_.clear();
  tile_scale_.clear();
  for (int i = 1; i <= tiles; ++i) {
    SceneNode* n = owner.node().find_child("b" + std::to_string(i));
    // A missing node is stored too, so that index i stays tile i + 1 in all the arrays.
    tiles_.push_back(n);
    slot_pos_.push_back(n ? n->local_position : Vec3{});
    tile_scale_.push_back(n ? n->local_scale : Vec3{1, 1, 1});
    if (!n) continue;
    Property& p = n->add<Property>();
    n->add_collider();
    p.val = change_arr[size_t(i - 1)];
    if (SceneNode* bg = n->find_child("bg"); bg && !picture.empty()) bg->add_sprite().picture = picture;
    p.pos = n->mask() ? n->mask()->front_order : 0;
    raise(*n, false);
  }
}

SceneNode* PhotoTiles::tile(int i) const {
  return i >= 0 && i < int(tiles_.size()) ? tiles_[size_t(i)].get() : nullptr;
}

// Works from change_arr, which swaps do not update. Calling it after a swap would put the nodes
// back on their start slots while the vals say otherwise.
void PhotoTiles::lay_out() {
  for (int i = 0; i < int(tiles_.size()); ++i) {
    SceneNode* n = tile(i);
    const int slot = change_arr[size_t(i)] - 1;
    if (!n || slot < 0 || slot >= int(slot_pos_.size())) continue;
    const Vec3 at = slot_pos_[size_t(slot)];
    n->local_position = {at.x, at.y, n->local_position.z};
    log_info(std::to_string(i + 1) + " ... " + std::to_string(at.x) + "," + std::to_string(at.y));
  }
}

std::vector<int> PhotoTiles::slots_now() const {
  std::vector<int> v(tiles_.size(), -1);
  for (int i = 0; i < int(tiles_.size()); ++i)
    if (const SceneNode* n = tile(i); n && n->get<Property>()) v[size_t(i)] = n->get<Property>()->val - 1;
  return v;
}

// The order is worked out from the base stored in pos, so repeated calls do not add up. A base of
// 5 gives 105 when raised, with the mask's back order at 104 and "bg" at 105.
void PhotoTiles::raise(SceneNode& n, bool up) const {
  const Property* p = n.get<Property>();
  const int front = (p ? p->pos : 0) + (up ? 100 : 0);
  if (SpriteMask* m = n.mask()) {
    m->front_order = front;
    m->back_order = front - 1;
  }
  if (SceneNode* bg = n.find_child("bg"))
    if (Sprite* s = bg->sprite()) s->sorting_order = front;
}

// Acts on mclip1, so it must run before the selection is cleared. It kills every tween on that
// node, not just the pulse.
void PhotoTiles::stop_pulse(Behaviour& owner) {
  scale_Sequence.kill();
  if (SceneNode* a = mclip1.get()) {
    owner.scene().tweens().kill(*a);
    const Property* p = a->get<Property>();
    a->local_scale = p ? p->scale : a->local_scale;
  }
}

PhotoTiles::Tap PhotoTiles::tap(Behaviour& owner, lk::Global* g, SceneNode& t, bool neighbours_only) {
  Property* p = t.get<Property>();
  if (!p || mclip2) return Tap::Nothing;
  Tweens& tw = owner.scene().tweens();
  SceneNode* first = mclip1.get();
  if (!first) {
    if (g) g->Play_Sound("clk_snd");
    mclip1 = &t;
    const Vec3 s = t.local_scale;
    scale_Sequence = tw.sequence();
    scale_Sequence.append(tw.scale(t, {s.x * 1.15f, s.y * 1.15f, s.z}, 0.5f)).append(tw.scale(t, s, 0.5f));
    scale_Sequence.loops(-1, LoopType::Yoyo);
    raise(t, true);
    return Tap::Selected;
  }
  if (first == &t) return Tap::Nothing;
  const Property* p1 = first->get<Property>();
  // Neighbours are judged by the slots the tiles stand on now, not by their numbers. With 5
  // columns, slots 5 and 6 (0-based 4 and 5) are on different rows and so are refused.
  if (p1 && !photo_swap_allowed(p1->val - 1, p->val - 1, kPhotoColumns, rows_, neighbours_only)) {
    stop_pulse(owner);
    if (g) {
      g->Play_Sound("wrong_clk_snd");
      g->shake_effect();
    }
    raise(*first, false);
    raise(t, false);
    mclip1 = NodeRef();
    return Tap::Refused;
  }
  mclip2 = &t;
  // Must come before the moves below, since it would kill the first tile's slide as well.
  stop_pulse(owner);
  if (g) g->Play_Sound("move_btn_snd");
  temp_pos1 = first->local_position;
  temp_pos2 = t.local_position;
  tw.move(*first, {temp_pos2.x, temp_pos2.y, 0}, kSwapTime);
  tw.move(t, {temp_pos1.x, temp_pos1.y, 0}, kSwapTime);
  raise(t, true);
  return Tap::Swapping;
}

bool PhotoTiles::finish_swap() {
  SceneNode* a = mclip1.get();
  SceneNode* b = mclip2.get();
  if (!a || !b) return false;
  Property* pa = a->get<Property>();
  Property* pb = b->get<Property>();
  // The vals change only here, at the end of the swap, so slots_now still gives the old
  // arrangement during the slide.
  if (pa && pb) std::swap(pa->val, pb->val);
  raise(*a, false);
  raise(*b, false);
  mclip1 = mclip2 = NodeRef();
  return true;
}

void PhotoTiles::leave(Behaviour& owner) {
  stop_pulse(owner);
  SceneNode* a = mclip1.get();
  SceneNode* b = mclip2.get();
  if (a && b) {
    Tweens& tw = owner.scene().tweens();
    tw.kill(*a);
    tw.kill(*b);
    // The positions are crossed: a takes the place b had when tapped, and b takes a's. finish_swap
    // then clears the pair, so a delayed call that arrives later returns false and cannot exchange
    // the vals back.
    a->local_position = {temp_pos2.x, temp_pos2.y, 0};
    b->local_position = {temp_pos1.x, temp_pos1.y, 0};
    finish_swap();
    return;
  }
  if (a) raise(*a, false);
  mclip1 = mclip2 = NodeRef();
}

}  // namespace lk::puzzles::grid
