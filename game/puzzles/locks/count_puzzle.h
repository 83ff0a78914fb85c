// count_puzzle: number tiles "b1", "b2", ... on a cross; each tile's Property.pro is its points.
// Tap a tile to select it (it pulses), tap another to swap the two (0.2 s); 0.3 s after the tap
// the puzzle is solved when the tiles on the centre row (local y exactly 0) and on the centre
// column (local x exactly 0) each add up to 11. Only tiles 1 ... total_objects (fixed at 1) are
// prepared and counted; other tiles take part in swaps when the scene gives them a Property.
//
// Leaving the view (not for a container view) puts every tile with a Property back where it
// started and drops the selection and any swap in flight; a test left pending then does nothing
// and input is open again.
#pragma once

#include <string>

#include "game/puzzles/frame/PuzzleFrame.h"
#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"
#include "host/time/tween.h"

namespace lk {

class Global;

class count_puzzle : public Behaviour {
 public:
  static constexpr int kTarget = 11;

  // ---- fixed values
  int total_objects = 1;
  int seen_val = 0;
  int saw_another_hint = 0;
  std::string iobj_remove;
  std::string iobj_conditions;

  // ---- run time
  bool move = true;
  NodeRef current_target;
  NodeRef mclip1, mclip2;
  Vec3 temp_pos1{}, temp_pos2{};
  SequenceRef scale_Sequence;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<count_puzzle>& b);

  void on_first_frame() override;
  void on_activate() override;
  void on_frame() override;
  void on_deactivate() override;

  void click_fun();
  void check_fun(puzzles::Ticket t);
  void open_fun(puzzles::Ticket t);

  // Sums of `pro` over the counted tiles on the centre row and the centre column.
  int row_sum() const;
  int column_sum() const;

 private:
  puzzles::PuzzleFrame frame_{{.cls = "count_puzzle", .has_skip = false, .plain_hint_false = true}};
};

}  // namespace lk
