// move_puzzle1: twelve tiles "b1" ... "b12" on up to 16 slots (slot k is where node "b" + k
// stands when the board first starts; "b13" ... "b16" are slot markers without tiles). Button
// "btn" + k turns ring k one step (0.5 s); k is the number after the name's first three letters.
// The first-frame step prepares button "btn1" (total_buttons 1); further buttons work when the
// scene gives them a Property and a collider. Tile taps do nothing. 0.5 s after a turn the board
// is tested: solved when every tile stands on its answer slot. No clue gate. With the fixed
// rings no ring passes slot 1, so tile 1 (answer slot 10) never moves: the board is finished
// through the skip button, offered after 10 s while the view shows.
//
// A ring that names a slot holding no tile moves the tiles before that slot and stops there;
// the board is tested as after any turn, so input comes back. Leaving the view (not for a
// container view) puts every tile back and reopens input; a pending test of that visit does
// nothing unless skip was pressed.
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

class move_puzzle1 : public Behaviour {
 public:
  // ---- scene data
  bool Skip = true;

  // ---- fixed values
  int total_objects = 12;
  int total_buttons = 1;
  int seen_val = 0;
  int saw_another_hint = 0;
  std::string iobj_remove;
  std::string iobj_conditions;

  // ---- run time
  bool skip_val = false;
  bool move = true;
  bool press = false;
  int st = 1;
  NodeRef current_target;
  SequenceRef scale_Sequence;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<move_puzzle1>& b);

  // The ring number a button's name gives ("btn7" -> 7), or 0 when it names no ring 1 ... 16.
  static int ring_of(const std::string& name);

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
      {.cls = "move_puzzle1", .test_panel = false, .skip_alert = false, .skip_needs_view = true}};
};

}  // namespace lk
