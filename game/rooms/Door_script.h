// Door_script: a door, lid or curtain that opens with one tap and stays open (door_arr), in a
// room or inside a view. Kinds: plain (optional slide of move_clip, panel animation, open
// effect, opened look after Animation_Time), flip (the panel narrows, then the object widens)
// and looping flip (flips back and forth on every tap, never recorded as opened).
//
// The opened look (hide_show_fun: "panel" off, "object" on, hide_arr/show_arr, move_clip) is
// what later runs start with; a flip door applies it when its flip ends, so the run in which it
// opens looks like the later ones. A tap on a looping-flip door while it turns first completes
// the running turn, then flips from the side it landed on.
#pragma once

#include <vector>

#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"
#include "host/time/tween.h"

namespace lk {

class Global;

class Door_script : public Behaviour {
 public:
  NodeRef move_clip;              // shown (and slid) when the door opens; none = the door itself
  float Animation_Time = 0;       // plain doors: seconds from the tap to the opened look
  bool skew_effect = false;       // open by a flip
  bool loop_skew_effect = false;  // flip back and forth on every tap, never opened
  float moveX = 0, moveY = 0;     // plain doors: local position move_clip slides to; both 0 = no slide
  bool zooming = false;           // inside a view: reacts only while a view is open
  int saw_another_hint = 0;       // clue flag set on every tap; 0 = none
  int iobj_remove = 0;            // item removed from the inventory on every tap; 0 = none
  int door_val = 0;               // door number; 0 = from the node name, fifth character on
  bool open_eff = true;           // plain doors: burst the open effect
  std::vector<NodeRef> hide_arr;  // hidden in the opened look
  std::vector<NodeRef> show_arr;  // shown in the opened look
  Vec3 obj_scale{1, 1, 1};        // flip doors: scales of "object" and "panel" at the first frame
  Vec3 panel_scale{1, 1, 1};

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<Door_script>& b);

  void on_first_frame() override;
  void on_press(const PointerEvent&) override;

  // Shows the opened look (also a delayed call by name).
  void hide_show_fun();

 private:
  bool resolve_door_number();
  bool opened() const;
  void place_move_clip();
  void flip(bool to_object);
  void remove_item();

  bool door_ok_ = false;  // door_val names a flag 0 ... 104
  SequenceRef flip_;
};

}  // namespace lk
