// box_add: the inventory bar. The controller's column `Boxes` holds one box (a copy of the
// template `iBox`) per entry of Global::inv_arr, oldest first; the newest box sits at local y 0,
// older ones 1.21 apart below it. A box shows one item: its child at the item's index is active.
//
// The bar builds the column on its first frame, makes room for an arriving item (add_btn1, then
// add_fun 0.7 s later puts the item in its box and clk_enab_fun reopens input 0.3 s after that),
// closes the gap after a removal (i_remove) and scrolls by one box (down_arw_fun / up_arw_fun).
//
// Every box and the column keep a logical position; each tween aims at it and replaces the
// tween running on that node, so overlapping moves never leave the column off its 1.21 grid.
// Boxes waiting for their end-of-frame destruction are no longer part of the column. "Scrolled"
// means the column's logical y differs from its start (`init_box_pos`).
#pragma once

#include <vector>

#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"
#include "host/time/tween.h"

namespace lk {

class Global;

class box_add : public Behaviour {
 public:
  static constexpr float kStep = 1.21f;

  static inline BehaviourRef<lk::Global> Global;
  static inline float init_box_pos = 0;  // the unscrolled local y of the column

  static void bind(Binder<box_add>& b);

  void on_first_frame() override;

  // ---- named operations
  // `item` was appended to inv_arr; its icon is flying to "Box".
  void add_btn1(int item);
  // Re-lays the column one box lower and grows "Box".
  void add_btn();
  // Puts the arrived item into a new box at the top (skipped when it was removed in flight).
  void add_fun();
  // tween_val = 0, mouse_enabled = true (unless an ending has locked input).
  void clk_enab_fun();
  // Takes `remove_box` out of the column; the older boxes move up by one place.
  void i_remove(SceneNode* remove_box);
  // Scroll by one box while some box is hidden beyond the lower / upper arrow.
  void down_arw_fun();
  void up_arw_fun();
  void i_box_move_enab_fun();

  // ---- for the other inventory classes
  // The boxes of `column` (the controller's Boxes) in order, without those pending destruction.
  static std::vector<SceneNode*> live_boxes(const SceneNode* column);
  // The oldest live box of `column` whose shown picture is `item` (null when none).
  static SceneNode* box_of_item(const SceneNode* column, int item);
  // The picture a box shows (its first active child; null when none).
  static SceneNode* shown_picture(const SceneNode& box);
  // Gives an item picture a trigger collider covering 0.5 x 0.5 units of its box, unless it
  // already has a collider.
  static void give_trigger(SceneNode& picture);
  // The bar of the scene's controller (null when absent).
  static box_add* of(lk::Global* g);

  // The logical local y of the column and of a box (what their tweens are heading for).
  float column_y() const { return scroll_y_; }
  float box_y(const SceneNode& box) const;

 private:
  struct Slot {
    NodeRef box;
    float y = 0;
    TweenRef tween;
  };
  Slot* slot(const SceneNode& box);
  const Slot* slot(const SceneNode& box) const;
  SceneNode* make_box(int item, float y);
  void move_box(SceneNode& box, float y, float seconds);
  void move_column(float y, float seconds);
  float logical_world_y(SceneNode& box);
  SceneNode* boxes() const;

  std::vector<Slot> slots_;
  float scroll_y_ = 0;
  TweenRef scroll_tween_;
  int arriving_ = 0;  // item number of the icon in flight
};

}  // namespace lk
