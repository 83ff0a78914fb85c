// NumberLock: a row or grid of buttons "b1", "b2", ... (children of the lock's node, numbered
// from 1) that the player presses until together they spell `answer`. One class, four kinds,
// chosen in this order: sequence lock (`order_click`: the buttons in press order, "3,1,2,";
// optional progress ring "bg/loader"), counting lock (`click_count`: presses per button),
// rotation lock (`rot_angle` non-zero: each button's angle 0 ... 359, a top angle in the
// button's Property.pos wraps it), cycling lock (default: each button's picture index, child 0
// the start picture). Answers list one value per button (or press), each followed by ",".
//
// Buttons receive presses through their Click_fun (the release forwards the button here); the
// skip button is offered at once when the view's clue has been seen, and a solution counts only
// then. Success keeps the input gate open and closes the view 0.5 s later. View 101 opens on
// seven fixed sums of the button values whatever `answer` says.
//
// Safe with odd scene data: children without a Property are ignored, button numbers beyond the
// 96 value slots are refused (logged), a cycling button without pictures does nothing, an entry
// longer than the answer is wrong, the ring never divides by zero or fills past full.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/puzzles/frame/PuzzleFrame.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"

namespace lk {

class Global;

class NumberLock : public Behaviour {
 public:
  static constexpr int kValueSlots = 97;

  // ---- scene data
  std::string answer;
  int saw_another_hint = 0;
  std::string iobj_remove;
  std::string iobj_conditions;
  int rot_angle = 0;
  bool order_click = false;
  bool loader = false;
  bool click_count = false;
  bool click_eff = true;
  bool order_click_blink_effect = false;
  bool Skip = true;

  // ---- run time
  bool skip_val = false;
  std::array<int, kValueSlots> val_arr{};
  std::vector<std::string> val_get_arr;
  int total_buttons = 0;

  static inline BehaviourRef<lk::Global> Global;

  static void bind(Binder<NumberLock>& b);

  void on_first_frame() override;
  void on_activate() override;
  void on_deactivate() override;

  // A button was released (forwarded by its Click_fun).
  void click_fun(SceneNode& clk_node);
  // The solved test (delayed call, 0.2 s after a press or a skip).
  void check_fun(puzzles::Ticket t);
  void skip_fun();
  void open_fun(puzzles::Ticket t);

  // The entry text the solved test compares with `answer` (sequence lock: the presses so far).
  std::string entry_text() const;
  const puzzles::PuzzleFrame& frame() const { return frame_; }

 private:
  enum class Mode { Sequence, Counting, Rotation, Cycling };
  Mode mode() const;
  bool slot_ok(int n, const SceneNode& where) const;
  bool check_sequence(const puzzles::Ticket& t);
  void reset_sequence_look();
  static bool seven_sums(const std::array<int, kValueSlots>& v);

  puzzles::PuzzleFrame frame_{{.cls = "NumberLock", .closes_gate = false, .open_ad = true}};
  std::vector<NodeRef> buttons_;  // index = button number; null where no button exists
  NodeRef ring_;                  // "bg/loader"
};

}  // namespace lk
