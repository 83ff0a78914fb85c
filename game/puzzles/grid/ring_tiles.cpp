/*
 * Holds the nodes of a ring board and keeps their Property vals, positions and scales in step.
 * start must run first, while the nodes stand in their scene layout, because later turns and reset
 * use the positions and scales recorded there. turn takes the current vals, lets walk plan the
 * whole step, then applies it to the nodes. The vals change at once and the slides only follow, so
 * slots_now is already right when turn returns.
 */
#include "game/puzzles/grid/ring_tiles.h"

#include <string>

#include "game/rooms/Property.h"
#include "host/scene/scene.h"

namespace lk::puzzles::grid {

void RingTiles::start(SceneNode& board, int tiles, int slots, bool add_colliders, const char* tile_id) {
  tiles_.clear();
  tile_scale_.clear();
  slot_pos_.assign(size_t(std::max(slots, 0)), Vec3{});
  // Covers more names than the tile loop when there are extra slots: the button board records 16
  // positions for 12 tiles.
  for (int s = 1; s <= slots; ++s)
    if (SceneNode* n = board.find_child("b" + std::to_string(s))) slot_pos_[size_t(s - 1)] = n->local_position;
  for (int k = 1; k <= tiles; ++k) {
    SceneNode* n = board.find_child("b" + std::to_string(k));
    tiles_.push_back(n);
    tile_scale_.push_back(n ? n->local_scale : Vec3{1, 1, 1});
    if (!n) continue;
    Property& p = n->add<Property>();
    p.val = k;
    p.pro = 1;
    if (tile_id && *tile_id) p.id = tile_id;
    if (add_colliders) n->add_collider();
  }
}

SceneNode* RingTiles::tile(int i) const { return i >= 0 && i < tile_count() ? tiles_[size_t(i)].get() : nullptr; }

std::vector<int> RingTiles::slots_now() const {
  std::vector<int> v(tiles_.size(), -1);
  for (int i = 0; i < tile_count(); ++i)
    if (SceneNode* n = tile(i); n && n->get<Property>()) v[size_t(i)] = n->get<Property>()->val - 1;
  return v;
}

Walk RingTiles::turn(Behaviour& owner, const Ring& ring) {
  for (int i = 0; i < tile_count(); ++i)
    if (SceneNode* n = tile(i); n && n->get<Property>()) n->get<Property>()->pro = 1;
  Walk w = walk(slots_now(), ring);
  Tweens& tw = owner.scene().tweens();
  for (const TileMove& m : w.moves) {
    SceneNode* n = tile(m.tile);
    if (!n || m.to < 0 || m.to >= int(slot_pos_.size())) continue;
    // Needs no null test: slots_now gives -1 for a tile without a Property, and no place in the
    // ring tables is negative, so such a tile is never picked.
    Property* p = n->get<Property>();
    p->val = m.to + 1;
    p->pro = 2;
    const Vec3 at = slot_pos_[size_t(m.to)];
    tw.kill(*n);  // a pulse may still run on it; the slide owns the node now
    // The killed pulse may have stopped part way, for example at 1.1 times the size, so the
    // recorded scale is put back.
    n->local_scale = tile_scale_[size_t(m.tile)];
    tw.move(*n, {at.x, at.y, 0}, kTurnTime);
  }
  return w;
}

SequenceRef RingTiles::pulse(Behaviour& owner, SceneNode& n) {
  Tweens& tw = owner.scene().tweens();
  const Property* p = n.get<Property>();
  // Starts from the Property's scale rather than the live one, so a pulse begun during another
  // does not grow the node further. Both halves take 0.4 s, less than a turn.
  const Vec3 s = p ? p->scale : n.local_scale;
  SequenceRef seq = tw.sequence();
  seq.append(tw.scale(n, {s.x * 1.2f, s.y * 1.2f, s.z}, 0.2f)).append(tw.scale(n, s, 0.2f));
  return seq;
}

void RingTiles::reset(Behaviour& owner) {
  Tweens& tw = owner.scene().tweens();
  for (int i = 0; i < tile_count(); ++i) {
    SceneNode* n = tile(i);
    if (!n) continue;
    // Killed first, or a slide still running would carry the tile away from the position assigned
    // next.
    tw.kill(*n);
    if (i < int(slot_pos_.size())) n->local_position = slot_pos_[size_t(i)];
    n->local_scale = tile_scale_[size_t(i)];
    if (Property* p = n->get<Property>()) {
      p->val = i + 1;
      p->pro = 1;
    }
  }
}

}  // namespace lk::puzzles::grid
