// Swap_All_in_One: a swap board configured by texts. path_arr lists, for each place p (entry
// p - 1), the places its neighbours are ("2,4"); `answer` gives the place each node "b" + k must
// reach ("3,1,2,"). The number of empty places (the last how_many_empty nodes) chooses the play:
//   0   tap a node, then a listed node: the two trade places;
//   1   tap a node listed for the empty place bN: it slides there at once;
//   2+  tap a piece to select it, then a listed empty place: it moves there and stays selected.
// Each trade lasts _moveDuration (clamped to 0 ... 5 s) with the _moveEffect curve and is judged
// _moveDuration + 0.1 s after the tap. Options: move_with_rot spins the trading nodes, move_effect
// leaves a fading trail behind the moving piece, Property.id "no" marks a node that always counts,
// any other shared id makes pieces interchangeable, check_value_only judges only the first nodes,
// self_puzzle opens the clue gate (and the "glow" marks) without the view's clue, and
// path_available false lets any pair trade.
//
// Solved when the nodes judged stand on their answer places (check_value_only of them suffice);
// a required count of 0 or less never solves, and an empty answer is finished only by the skip.
// Bad pieces of the texts are skipped with a log line and the board start always completes.
// After success input stays closed until the view closes. A refused tap in modes 1 and 2+ takes
// input back 0.2 s later only when nothing else has closed it since. Leaving the view (not for a
// container view) restores the start, stops the moves in flight and takes input again; a test
// scheduled before then does nothing.
#pragma once

#include <string>
#include <vector>

#include "game/puzzles/frame/PuzzleFrame.h"
#include "game/puzzles/swap/swap_pieces.h"
#include "game/puzzles/swap/swap_rules.h"
#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"
#include "host/time/tween.h"

namespace lk {

class Global;

class Swap_All_in_One : public Behaviour {
 public:
  static constexpr float kMaxMoveDuration = 5.0f;
  static constexpr size_t kTrailPool = 24;

  // ---- scene data
  std::vector<std::string> path_arr;
  bool path_available = true;
  std::string answer;
  int how_many_empty = 0;
  int check_value_only = 0;
  bool self_puzzle = false;
  float _moveDuration = 0.3f;
  std::string _moveEffect;  // a curve name ("OutQuad", "Linear", ...); empty = the default curve
  bool move_with_rot = false;
  bool move_effect = true;
  bool Skip = true;
  int saw_another_hint = 0;
  std::string iobj_remove;
  std::string iobj_conditions;

  // ---- run time
  std::vector<int> answer_arr;
  puzzles::swap::Table main_arr;
  bool move = true;
  bool skip_val = false;
  NodeRef current_target;
  NodeRef mclip1, mclip2;
  Vec3 temp_pos1{}, temp_pos2{};
  SequenceRef scale_Sequence, swap_Sequence;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<Swap_All_in_One>& b);

  void on_first_frame() override;
  void on_activate() override;
  void on_frame() override;
  void on_deactivate() override;

  void click_fun();
  void single_empty_click_fun();
  void multi_empty_click_fun();
  void move_enab_fun(puzzles::Ticket t);
  void check_fun(puzzles::Ticket t);
  void skip_fun();
  void skip_visible();
  void open_fun(puzzles::Ticket t);

  // The board as read from the texts, with the nodes' ids.
  puzzles::swap::AllInOne rules() const;
  int places() const { return board_.places; }
  int live_ghosts() const;

 private:
  swap_pieces::TwoTap state() { return {mclip1, mclip2, temp_pos1, temp_pos2, scale_Sequence}; }
  bool skip_tap(SceneNode& c);
  void flip();
  void trade(SceneNode& a, SceneNode& b);
  void refuse_sound();
  void close_gate();
  void trail();

  puzzles::swap::AllInOne board_;
  Ease ease_ = Ease::Default;
  bool gate_held_ = false;  // this board closed mouse_enabled and owes its reopening
  std::vector<NodeRef> ghosts_;
  size_t next_ghost_ = 0;
  puzzles::PuzzleFrame frame_{{.cls = "Swap_All_in_One", .open_ad = true}};
};

}  // namespace lk
