// Swap_Puzzle2: peg solitaire on the 7 x 7 cells "b1" ... "b49" (cell n in row (n - 1) / 7). A
// cell's sprite enabled is a peg, disabled a hole; the scene's `hiden_path` lists the cells that
// start empty. Tap a peg to select it (it pulses; the "glow" child of every cell it can jump to
// now lights), then an empty cell two steps away in one of eight directions with a peg between:
// the peg jumps (0.2 s), the jumped peg vanishes, and 0.3 s after the tap the board is judged:
// one peg left solves it (clue gate: the view's clue must have been seen). In test mode the
// overlay's "view" button flips every listed target of the selected peg.
//
// The selection, `move` and `skip_val` belong to each board, so a second board in the same game
// plays on its own. Leaving the view (not for a container view) restores the start position,
// rotation included, stops the moves in flight and takes input again; a test scheduled before
// then does nothing. Cells missing from the scene are neither pegs nor holes.
#pragma once

#include <string>
#include <vector>

#include "game/puzzles/frame/PuzzleFrame.h"
#include "game/puzzles/swap/swap_rules.h"
#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"
#include "host/time/tween.h"

namespace lk {

class Global;

class Swap_Puzzle2 : public Behaviour {
 public:
  // ---- scene data
  std::vector<int> hiden_path;
  bool Skip = true;

  // ---- fixed values
  int total_objects = 49;
  int seen_val = 1;
  int saw_another_hint = 0;
  std::string iobj_remove;
  std::string iobj_conditions;

  // ---- run time (per board)
  bool move = true;
  bool skip_val = false;
  NodeRef current_target;
  NodeRef mclip1, mclip2, mid_mc;
  Vec3 temp_pos1{}, temp_pos2{};
  SequenceRef scale_Sequence;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<Swap_Puzzle2>& b);

  void on_first_frame() override;
  void on_activate() override;
  void on_frame() override;
  void on_deactivate() override;

  void click_fun();
  void glow_remove();
  void check_fun(puzzles::Ticket t);
  void skip_fun();
  void skip_visible();
  void open_fun(puzzles::Ticket t);

  // The board as the rules see it: existing cells and pegs by the cell each node stands on.
  puzzles::swap::PegBoard board() const;

 private:
  bool is_peg(const SceneNode* n) const;
  void drop_selection();
  void empty_listed_cells(bool first_start);

  puzzles::PuzzleFrame frame_{{.cls = "Swap_Puzzle2"}};
};

}  // namespace lk
