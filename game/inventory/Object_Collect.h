// Object_Collect: an object the player can pick up, on a node named "obj" + item number (1 ...
// 104). A collected object (Global::obj_arr) destroys its node whenever the scene builds it.
// The first time it becomes active it may make an entrance (appear_effect): Thunder1 leaves the
// spot empty for 2.6 s behind an effect, BlueStar grows it in on the next frame; both are
// played once per game (obj_eff_arr1).
//
// A press picks it up unless the menu is open, input is locked or another icon is still flying
// (Global::tween_val): it runs its removal list, flies its icon to the bar's new-item box,
// appends the item to inv_arr, saves, and lets the bar take over (box_add::add_btn1 with the item). A node
// whose name does not carry a usable item number is reported once and ignores presses.
#pragma once

#include <string>

#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class Object_Collect : public Behaviour {
 public:
  enum effectz { None = 0, Thunder1 = 1, BlueStar = 2, Ground = 3, Blast = 4 };

  // ---- scene data
  int appear_effect = None;     // effectz
  std::string iobj_remove;      // removal list run at pick-up
  std::string iobj_conditions;  // condition list of that removal

  // ---- run time
  Vec3 target{0, 0, 0};  // world position of the pointer at pick-up

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<Object_Collect>& b);

  void on_create() override;
  void on_first_frame() override;
  void on_press(const PointerEvent& e) override;

  // The grow-and-drop entrance (delayed calls; the two are the same).
  void obj_showing_fun1();
  void obj_showing_fun2();

 private:
  // Destroys the node when the object was collected; true then.
  bool presence_check();
  bool read_number();
  void entrance();
  void grow_and_drop();

  int number_ = 0;
  bool number_ok_ = false;
  bool number_read_ = false;
};

}  // namespace lk
