// FindSame: a memory game on cards "b1" ... "b" + total_objects (fixed 10), each with a face
// child "ans" (shown by scale 1, hidden by scale 0) and a Property whose `id` names its picture.
// A card turns over about y in 1 s (the face shows from the moment it stands on edge). The first
// card turns while input stays open; the second closes input and 1 s after its tap the pair is
// tested: equal ids stay face up (input reopens then), different ones turn back down and input
// reopens 1.1 s later. All cards matched solves the puzzle; the view closes 0.3 s after the test.
// The skip button is offered after 10 s.
//
// Leaving the view (not for a container view) turns every card face down, unmatched, and stops
// the turns in flight; a pair test or reopening left pending from that visit does nothing.
#pragma once

#include <string>

#include "game/puzzles/frame/PuzzleFrame.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"
#include "host/time/tween.h"

namespace lk {

class Global;

class FindSame : public Behaviour {
 public:
  // ---- scene data
  bool Skip = true;

  // ---- fixed and run time
  int total_objects = 10;
  bool skip_val = false;
  int seen_val = 0;
  int saw_another_hint = 0;
  std::string iobj_remove;
  std::string iobj_conditions;
  bool move = true;
  NodeRef current_target;
  NodeRef mclip1, mclip2;
  SequenceRef scale_Sequence, scale_Sequence2;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<FindSame>& b);

  void on_first_frame() override;
  void on_activate() override;
  void on_frame() override;
  void on_deactivate() override;

  void click_fun();
  void cond_chk(puzzles::Ticket t);
  void enable_fun(puzzles::Ticket t);
  void check_fun(puzzles::Ticket t);
  void skip_fun();
  void skip_visible();
  void open_fun(puzzles::Ticket t);

 private:
  SequenceRef turn(SceneNode& card, bool face_up);
  SceneNode* card(int i) const;

  puzzles::PuzzleFrame frame_{{.cls = "FindSame"}};
};

}  // namespace lk
