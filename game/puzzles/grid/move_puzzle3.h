// move_puzzle3: a hexagonal board of 19 tiles "b1" ... "b19" on 19 slots (slot k is where tile k
// stands when the board first starts). Tapping a tile turns the ring of slots around the slot it
// stands on one step (0.5 s); the tapped tile stays. 0.5 s after a turn the board is tested:
// solved when tiles 1 ... 6 stand on the inner ring, tiles 7 ... 10 on slots 13, 15, 16, 18 and
// tile 11 on the centre. The clue of the view must have been seen (fixed seen_val 8); solving
// unlocks the clue of view 9 and removes item 15. Tiles react only when the scene gives their
// Property the id "b_num". The skip button is offered after 10 s while the view shows.
//
// Leaving the view (not for a container view) puts every tile back on its own slot, stops a
// turn in flight and reopens input; a check left pending from that visit does nothing, unless
// the player had pressed skip, which still solves the view it was pressed in.
#pragma once

#include <cstddef>
#include <string>

#include "game/puzzles/frame/PuzzleFrame.h"
#include "game/puzzles/grid/ring_tiles.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"
#include "host/time/tween.h"

namespace lk {

class Global;

class move_puzzle3 : public Behaviour {
 public:
  // ---- scene data
  bool Skip = true;

  // ---- fixed values
  int total_objects = 19;
  int seen_val = 8;
  int saw_another_hint = 9;
  std::string iobj_remove = "15";
  std::string iobj_conditions;

  // ---- run time
  bool skip_val = false;
  bool move = true;
  bool press = false;
  int st = 1;
  NodeRef current_target;
  SequenceRef scale_Sequence;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<move_puzzle3>& b);

  void on_first_frame() override;
  void on_activate() override;
  void on_frame() override;
  void on_deactivate() override;

  void on_clk();
  void chk_fun(puzzles::Ticket t);
  void skip_fun();
  void skip_visible();
  void open_fun(puzzles::Ticket t);

  const puzzles::grid::RingTiles& tiles() const { return tiles_; }

 private:
  puzzles::grid::RingTiles tiles_;
  puzzles::PuzzleFrame frame_{
      {.cls = "move_puzzle3", .test_panel = false, .skip_alert = false, .skip_needs_view = true}};
};

}  // namespace lk
