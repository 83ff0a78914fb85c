// Inventory_Script: on every item picture of an inventory box (named by its item number). The
// player presses an item, drags it and lets go; released over a target that accepts it (a hit
// target, a multi-slot target's empty slot, or a key lock), the use is recorded in
// Global::hit_arr, the target reacts and the item normally leaves the inventory; otherwise it
// goes back into its box. Pressing a container item (Container_Zoom) opens its container view
// instead.
//
// Only the last target entered while dragging counts, and leaving it clears it. Every release
// starts from no target (HitScript and board are reset) and ends with the item no longer
// dragging, so a plain tap cannot use an item. A release that completes the final target
// (char_scale != 0) locks input and, 2 s later, the controller plays the ending for that target;
// after that no item can be pressed. Item 6 opens both key locks ("key_hit1" sets hit_arr[6],
// "key_hit2" hit_arr[50]): after the first it returns to its box, after the second it is used up.
//
// Items can be pressed while other input is locked (during flights, room moves, puzzle
// windows), as the game always allowed; only the menu and the finished game stop them.
#pragma once

#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Global;
class HitScript;

class Inventory_Script : public Behaviour {
 public:
  // ---- run time
  int drag_val = 0;           // the item number, read from the node's name at each press
  bool dragging = false;      // a drag is under way; trigger contacts count only then
  Vec3 offset{0, 0, 0};       // item position minus pointer position at the press
  bool hitted = false;        // the item is over a target now
  NodeRef hit_node;           // the last target entered
  NodeRef board;              // the target resolved at release
  bool hit = false;           // the release used the item
  bool hit_complete = false;  // the release completed the target
  bool repeat_hit = false;    // the item stays in the inventory after this use

  // ---- class-wide
  static inline BehaviourRef<lk::Global> Global;
  static inline BehaviourRef<lk::HitScript> HitScript;  // the target of the current release
  static inline float char_scale = 0;                   // of the completed final target
  static inline bool game_end = false;                  // the final target was completed
  static inline NodeRef final_target;                   // that target

  static void bind(Binder<Inventory_Script>& b);

  void on_first_frame() override;
  void on_frame() override;
  void on_press(const PointerEvent& e) override;
  void on_drag(const PointerEvent& e) override;
  void on_release(const PointerEvent& e) override;
  void on_cancel() override;
  void on_trigger_enter(SceneNode& other) override;
  void on_trigger_leave(SceneNode& other) override;
  // Keyboard play keeps the pointer down while this picture is taken out of its box.
  bool holds_pointer() const override { return pressed_ && dragging; }

  // ---- named operations
  void repeat_inv_fun();     // back into the box
  void game_complete_fun();  // the final target's ending (forwards to the controller)
  void congrts_page();       // the completion screen (forwards to the controller)

  // Whether the picture may be pressed now: never the empty slot "0", and only while its box
  // lies right of the lower arrow by 2 column units or between the two arrows' heights.
  bool draggable() const;

 private:
  bool open_container();
  void resolve_single(SceneNode& target);
  void resolve_multi(SceneNode& slot_node);
  void resolve_key(SceneNode& key);
  // Plays the target's panel animation, if it has one, and schedules the completed look after
  // Animation_Time; false when the panel has no animation.
  bool panel_animation_steps(lk::HitScript& hs);
  void seen_hint(const lk::HitScript& hs);
  void after_use();
  void end_release();
  lk::Global* global();

  bool pressed_ = false;  // this picture took the current press
  // The bar's scroll buttons, looked up once (every picture asks every frame).
  mutable NodeRef down_btn_, up_btn_;
};

}  // namespace lk
