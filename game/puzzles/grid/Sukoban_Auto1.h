// Sukoban_Auto1: box pushing on a grid built at the first start from level codes (box_push_rules.h)
// read row by row, row_count to a row. Cells are copies of "b_mc" one local unit apart, rows
// going down; walls ("block_mc"), boxes ("box_mc", with a child "glow" lit on a target), targets
// ("ans_mc") and the player figure "man_mc" are placed on them. The arrow buttons "btn1" ...
// "btn4" of "arrow_mc" (left, right, up, down) or the keyboard's arrow keys (held: one step per
// 0.3 s) step the player or push a box one cell (0.3 s). A box pushed onto a target tests the
// board 0.3 s later: solved when every box stands on a target. The skip button is offered after
// 10 s; a closed clue gate logs "hint_false" and input opens again.
//
// Scene data: level_arr (the fixed five-by-eight level unless given), row_count (at least 1; a
// smaller one builds no board), Skip, seen_val, saw_another_hint, iobj_remove, iobj_conditions.
// Leaving the view (not for a container view) puts boxes and player back on their start cells,
// stops moves in flight and reopens input; calls pending from that visit do nothing unless skip
// was pressed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "game/puzzles/frame/PuzzleFrame.h"
#include "game/puzzles/grid/box_push_rules.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class Sukoban_Auto1 : public Behaviour {
 public:
  static constexpr float kStepTime = 0.3f;

  // ---- scene data
  std::vector<int> level_arr = puzzles::grid::fixed_box_level();
  int row_count = 8;
  int seen_val = 0;
  int saw_another_hint = 0;
  std::string iobj_remove;
  std::string iobj_conditions;
  bool Skip = true;
  bool skip_val = false;

  // ---- run time
  bool move = true;
  int box_cnt = 0;
  NodeRef current_target;
  NodeRef arrow_mc, man_mc;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<Sukoban_Auto1>& b);

  void on_first_frame() override;
  void on_activate() override;
  void on_frame() override;
  void on_deactivate() override;

  void btn_clk();
  void move_enab_fun(puzzles::Ticket t);
  void check_fun(puzzles::Ticket t);
  void skip_fun();
  void skip_visible();
  void open_fun(puzzles::Ticket t);

  const puzzles::grid::BoxBoard& board() const { return board_; }

 private:
  void place(SceneNode* n, int cell) const;
  void lay_out();  // puts every built node where board_ says, without animation
  SceneNode* cell(int c) const;
  SceneNode* box(int k) const;

  puzzles::grid::BoxBoard board_;
  bool built_ = false;
  puzzles::PuzzleFrame frame_{{.cls = "Sukoban_Auto1", .plain_hint_false = true}};
};

}  // namespace lk
