// PhotoTiles: the photo puzzles' shared node work, owned by Photo_5_3 and Photo_5_4. Tile i
// ("b" + i) has a sprite mask (its shape) and a child "bg" showing the photo through it; its
// position as laid out is slot i. The first start shuffles which slot each tile starts on, and
// the layout follows one delayed step later, once every tile's Property has recorded its slot.
// Tap one tile to select it (it pulses and is raised above the others), tap another to swap
// the two (0.2 s); the caller tests the board 0.3 s later.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "game/puzzles/grid/photo_rules.h"
#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/time/tween.h"

namespace lk {
class Global;
}

namespace lk::puzzles::grid {

class PhotoTiles {
 public:
  static constexpr float kSwapTime = 0.2f;

  enum class Tap { Nothing, Selected, Swapping, Refused };

  // Shuffles change_arr, prepares the tiles and sets every "bg" to `picture`.
  void start(Behaviour& owner, int tiles, int rows, const std::string& picture);
  bool started() const { return !tiles_.empty(); }
  // pos_fun: every tile at once at its start slot's recorded position.
  void lay_out();
  Tap tap(Behaviour& owner, lk::Global* g, SceneNode& tile, bool neighbours_only);
  // The end of a swap: exchanges the two tiles' vals, lowers and clears them. False when no swap
  // was pending (a close already finished it).
  bool finish_swap();
  // Leaving the view: stops the pulse; a swap in flight is finished at once (tiles in their new
  // places, vals exchanged); both tiles are lowered and the selection cleared.
  void leave(Behaviour& owner);
  std::vector<int> slots_now() const;  // 0-based
  int rows() const { return rows_; }
  SceneNode* tile(int i) const;  // 0-based
  SceneNode* selected() const { return mclip1.get(); }

  std::vector<int> change_arr;  // 1-based start slots, shuffled at the first start

 private:
  void raise(SceneNode& n, bool up) const;
  void stop_pulse(Behaviour& owner);

  std::vector<NodeRef> tiles_;
  std::vector<Vec3> slot_pos_;
  std::vector<Vec3> tile_scale_;
  int rows_ = 3;
  NodeRef mclip1, mclip2;
  Vec3 temp_pos1{}, temp_pos2{};
  SequenceRef scale_Sequence;
};

}  // namespace lk::puzzles::grid
