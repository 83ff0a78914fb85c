// Find_The_Difference: two nearly equal pictures; difference k is the spot "a" + k (left) and
// "b" + k (right), each with a child "circle" (a fill image). Tapping a spot draws both circles
// of its pair (0.5 s); 0.6 s after the tap the puzzle is solved when all total_differences
// circles of the left picture are complete, and the view closes 0.3 s later. With
// two_side_differences false only the right spots react. Every solve unlocks clue 2. Input
// follows the controller's gate (mouse_enabled); the skip button is offered after 10 s and a
// skip shows the web portal's ad directly in a web build.
//
// Leaving the view (not for a container view) erases every circle, also those still filling;
// a test left pending from that visit does nothing and input is open again.
#pragma once

#include <string>

#include "game/puzzles/frame/PuzzleFrame.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class Find_The_Difference : public Behaviour {
 public:
  // ---- scene data
  int total_differences = 8;
  bool two_side_differences = true;
  bool Skip = true;

  // ---- fixed and run time
  int saw_another_hint = 2;
  bool skip_val = false;
  int seen_val = 0;
  std::string iobj_remove;
  std::string iobj_conditions;
  bool move = true;
  NodeRef current_target;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<Find_The_Difference>& b);

  void on_first_frame() override;
  void on_activate() override;
  void on_frame() override;
  void on_deactivate() override;

  void click_fun(SceneNode& clip);
  void check_fun(puzzles::Ticket t);
  void skip_fun();
  void skip_visible();
  void open_fun(puzzles::Ticket t);
  void move_enab_fun();

  // Differences whose left circle is complete.
  int circled() const;
  // Whether a world point lies on a picture of the view (a direct child's sprite).
  bool on_pictures(Vec2 world) const;

 private:
  SceneNode* circle(char side, int k) const;

  puzzles::PuzzleFrame frame_{{.cls = "Find_The_Difference", .plain_hint_false = true, .gate_by_mouse = true}};
};

}  // namespace lk
