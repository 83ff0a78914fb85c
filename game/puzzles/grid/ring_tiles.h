// RingTiles: the tile-ring boards' shared node work, owned by move_puzzle1 and move_puzzle3.
// It prepares the tiles "b1" ... "b" + tiles, records every slot's position (slot s is where
// node "b" + s stands when the board first starts, also for slot markers beyond the tiles),
// plays a turn (the walk of tile_rings_rules.h, each tile sent to its new slot over 0.5 s) and
// resets the board (tweens killed without completing, then the recorded values assigned).
#pragma once

#include <cstddef>
#include <vector>

#include "game/puzzles/grid/tile_rings_rules.h"
#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/time/tween.h"

namespace lk::puzzles::grid {

class RingTiles {
 public:
  static constexpr float kTurnTime = 0.5f;

  // Gives each tile a Property (val = its number, pro = 1) and, when asked, a collider; records
  // the positions of slots 1 ... slots. `tile_id` is set as the tiles' id when not empty.
  void start(SceneNode& board, int tiles, int slots, bool add_colliders, const char* tile_id);
  bool started() const { return !slot_pos_.empty(); }
  // The tiles' slots, 0-based, from their Property val.
  std::vector<int> slots_now() const;
  // Turns `ring`; returns the walk (complete or cut short where a listed slot holds no tile).
  Walk turn(Behaviour& owner, const Ring& ring);
  // The press pulse: 120 % of the recorded scale over 0.2 s and back.
  SequenceRef pulse(Behaviour& owner, SceneNode& n);
  void reset(Behaviour& owner);
  SceneNode* tile(int i) const;  // 0-based
  int tile_count() const { return int(tiles_.size()); }

 private:
  std::vector<NodeRef> tiles_;
  std::vector<Vec3> slot_pos_;
  std::vector<Vec3> tile_scale_;
};

}  // namespace lk::puzzles::grid
