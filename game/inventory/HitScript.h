// HitScript: a place where an inventory item must be used ("board" + number; the key locks
// "key_hit1" / "key_hit2" carry it too). Children: "panel" (the open look; its slots "panel/" + n
// show the placed pieces), "object" (the completed look), "char" (the final target's figure).
//
// Its first frame restores the look from Global::hit_arr: an open target shows "panel" with
// its filled slots and offers triggers tagged "Finish" (itself for a single-slot target, its
// empty slots for a multi-slot target); a complete one shows "object", switches its collider
// off and applies hide_arr / show_arr. The drop handling (Inventory_Script) records the flags and
// calls the reactions below.
//
// A missing slot is reported and then counts as unfilled; a target with no accepted number
// is reported and never opens.
#pragma once

#include <string>
#include <vector>

#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"
#include "host/time/tween.h"

namespace lk {

class Global;

class HitScript : public Behaviour {
 public:
  enum MyEnum { None = 0, Top = 1, Bottom = 2, Left = 3, Right = 4 };

  // ---- scene data
  std::vector<int> hit_arr;       // accepted item numbers (consecutive, ascending, when several)
  std::vector<NodeRef> hide_arr;  // deactivated on completion
  std::vector<NodeRef> show_arr;  // activated on completion
  bool Panel_Active = false;      // "panel" stays, showing the pieces, after completion
  int Hit_Type = 1;               // multi-slot: 1 fills the slot dropped on, 2 the item's own slot
  float Animation_Time = 1.5f;    // seconds until the completed look when "panel" animates
  int Saw_Another_Hint = 0;       // clue set on completion; 0 = none
  float char_scale = 0;           // non-zero on the final target
  int Board_val = 0;              // target number; 0 = read from the name after "board"
  int Hit_move_type = None;       // MyEnum: where a placed piece slides in from

  // ---- run time
  SequenceRef scale_Sequence;  // the slide of the last filled slot

  // ---- class-wide
  static inline float hit_move_disX = 0, hit_move_disY = 0;  // start x / y of the last slide

  static void bind(Binder<HitScript>& b);

  void on_first_frame() override;

  // ---- named operations
  void hide_show();
  void hide_show_fun(float anim_time);
  void object_mc_visible_fun(float time_cnt);
  void call_fun();
  void hit_obj_anim(SceneNode* hit_obj, int move_type);

  // ---- for the drop handling
  // First and last accepted number; false (with one error line) when the list is empty.
  bool accepted_range(int& first, int& last) const;
  SceneNode* panel() const { return node().find_child("panel"); }
  // The slot "panel/" + n, or null.
  SceneNode* slot(int n) const;

 private:
  void completed_tail();
  std::string board_name() const;
};

}  // namespace lk
