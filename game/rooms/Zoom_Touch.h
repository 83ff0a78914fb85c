// Zoom_Touch: on every spot of a room that opens a close-up view "zoom" + k of the zoom
// container (k from the spot's name, from its fifth character on: "spot12" -> 12). A release
// opens the view unless it is solved, the input gate is closed or the spot's end conditions
// hold; a solved view's spot shows its solved look ("panel" gone, "object", hide_arr/show_arr),
// also in later runs.
//
// Puzzles call hide_show_fun() on the controller's Zoom_Touch when solved: it closes the open
// view and gives the spot opened last its solved look. The delayed steps of that look (and the
// completion of the final view) carry the spot they were scheduled for, and the spot's own
// settings (char_scale, hide_show_time, quick_object_show) are read from that spot.
#pragma once

#include <string>
#include <vector>

#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Global;
class Scene;

class Zoom_Touch : public Behaviour {
 public:
  // ---- scene data
  std::string seen_true;            // clue list set on every release
  std::string zoom_end_conditions;  // condition list after which the spot stops opening; "" / "0": never
  float char_scale = 0;             // non-zero on the final view's spot
  float hide_show_time = 0;         // seconds from solving to the final look
  bool quick_object_show = false;   // show "object" at once when solved
  std::vector<NodeRef> hide_arr;    // hidden when the view's puzzle is solved
  std::vector<NodeRef> show_arr;    // shown when the view's puzzle is solved

  // ---- run time
  int zoom_num = 0;          // view number, from the node name
  bool solved_zoom = false;  // the end conditions held at the last test

  // ---- class-wide
  static inline BehaviourRef<lk::Global> Global;
  static inline float zoombg_scaleX = 0;  // Android width factor of the view backdrop, computed once
  static inline NodeRef current_zoom_mc;  // the spot whose view was opened last

  static void bind(Binder<Zoom_Touch>& b);

  void on_first_frame() override;
  void on_enter(const PointerEvent&) override;
  void on_leave(const PointerEvent&) override;
  void on_release(const PointerEvent&) override;

  // Closes the open container view (back to the view beneath it, or to the room) or the open
  // view; the "zoom_close" button's action.
  static void zoom_close_fun(Scene& scene);
  // Applies the hide and show lists of every solved spot in the scene, also of spots in rooms
  // not shown yet: a solved view may change another room (a shutter over the front door), and
  // that room must look solved after a reload before the spot's own room was ever visited.
  static void restore_remote_looks(Scene& scene);
  // Whether the saved game marks the view of the spot `n` ("spot" + number) as solved.
  static bool solved_in_save(const SceneNode& n);

  // Closes the open view after its puzzle was solved and gives current_zoom_mc its solved look.
  void hide_show_fun();
  // The solved look of `spot` without closing anything: for a puzzle whose own view is no
  // longer the one open when its success lands.
  void spot_solved_fun(NodeRef spot);
  // The final look of a solved spot (delayed call by name).
  void hide_show_time_fun(NodeRef spot);
  // The ending after the final view: the spot's "char" grows and the "complete" banner flies in
  // from the spot (delayed call by name); congrts_page follows 2 s later. Input stays locked
  // from here until the completion screen (the player may tap during the 3 s wait before).
  void game_complete_fun(NodeRef spot);
  // Leaves play for the completion screen (delayed call by name).
  void congrts_page();

  // Evaluates zoom_end_conditions; when they hold, the spot's collider goes off for good.
  void condition_fun();

 private:
  static inline bool completing_ = false;  // the final view's ending has started in this run
  bool zoom_num_ok_ = false;
  void set_cursor(int index);
  void open_view();
  static void show_backdrop(Scene& scene, SceneNode* bg);
};

}  // namespace lk
