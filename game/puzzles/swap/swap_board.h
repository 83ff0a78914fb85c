// SwapBoard<D>: what the tap-to-trade swap boards (Count_Equal_Swap, backup_Swap_Puzzle1,
// backup_swap_empty1, Swap_Move) share around their own tap rules: the puzzle frame's lifecycle
// (skip button after its delay, taps only while input is open, reset on leaving the view), the
// judging of a move with the frame's clue gate and success, and the skip. A board class supplies
// click_fun() (what a tap on a piece does) and solved_now(); it may change settle_move() (how the
// two traded pieces are left before judging) and stop_moves() (sequences of its own to end when
// the view is left).
//
// The base is a template on the board class so that the delayed calls it schedules carry the
// board's own operation names (cancelling and the walkthrough's waits go by those names).
#pragma once

#include <string>
#include <vector>

#include "game/core/Global.h"
#include "game/puzzles/frame/PuzzleFrame.h"
#include "game/puzzles/swap/swap_pieces.h"
#include "game/puzzles/swap/swap_rules.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"
#include "host/time/tween.h"

namespace lk {

template <class D>
class SwapBoard : public Behaviour {
 public:
  // ---- scene data
  bool Skip = true;

  // ---- fixed values (total_objects is scene data for some boards)
  int total_objects;
  bool move_condition = true;
  int seen_val = 0;
  int saw_another_hint = 0;
  std::string iobj_remove;
  std::string iobj_conditions;

  // ---- run time
  bool move = true;
  bool skip_val = false;
  NodeRef current_target;
  NodeRef mclip1, mclip2;
  Vec3 temp_pos1{}, temp_pos2{};
  SequenceRef scale_Sequence;

  static inline BehaviourRef<lk::Global> Global;

  void on_activate() override {
    Global = lk::Global::find_global(node());
    if (frame_.activate(*this, Global.get(), Skip, seen_val, iobj_remove, saw_another_hint))
      invoke(self(), op(&SwapBoard::skip_visible), puzzles::PuzzleFrame::kSkipDelay);
  }

  void on_frame() override {
    SceneNode* hit = frame_.pointer_hit(*this, move);
    if (!hit || (!hit->get<Property>() && hit->name() != "skip" && hit->name() != "view")) return;
    current_target = hit;
    self()->click_fun();
  }

  void on_deactivate() override {
    if (!frame_.deactivate(Global.get())) return;
    scale_Sequence.kill();
    stop_moves();
    swap_pieces::restore_all(scene().tweens(), node(), total_objects);
    mclip1 = mclip2 = NodeRef();
    move = true;
  }

  void check_fun(puzzles::Ticket t) {
    // A reset since the move was scheduled already put the board back and reopened input.
    if (!frame_.current(t)) return;
    bool solved = false;
    if (!skip_val) {
      settle_move();
      solved = self()->solved_now();
    }
    if ((solved || skip_val) && frame_.clue_gate(seen_val)) {
      if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
        invoke(self(), op(&SwapBoard::open_fun), 0.3f, t);
      return;
    }
    move = true;
  }

  void skip_fun() {
    skip_val = true;
    frame_.skip_ad(Global.get());
    invoke(self(), op(&SwapBoard::check_fun), 0.1f, frame_.ticket());
  }

  void skip_visible() { frame_.skip_visible(*this, Global.get()); }

  void open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

 protected:
  SwapBoard(const char* cls, int objects) : total_objects(objects), frame_({.cls = cls}) {}

  // The scene field "Skip", the shared operations and the class-wide reset; a board binds its
  // own fields and operations after these.
  static void bind_board(Binder<D>& b) {
    b.field("Skip", static_cast<bool D::*>(&SwapBoard::Skip));
    b.op("check_fun", op(&SwapBoard::check_fun))
        .op("skip_fun", op(&SwapBoard::skip_fun))
        .op("skip_visible", op(&SwapBoard::skip_visible))
        .op("open_fun", op(&SwapBoard::open_fun));
    b.reset([] { Global = {}; });
  }

  // Handles a tap on the skip button; true when the tap was one.
  bool tapped_skip(const SceneNode& c) {
    if (c.name() != "skip") return false;
    move = false;
    skip_val = true;
    skip_fun();
    return true;
  }

  // A tap on the current target under swap_pieces::board_tap's rules for `table` (the skip
  // button included); a trade is judged 0.3 s later.
  void tap_board(const puzzles::swap::Table& table) {
    SceneNode* c = current_target.get();
    if (!c || tapped_skip(*c)) return;
    switch (swap_pieces::board_tap(scene().tweens(), Global.get(), node(), total_objects, table, move_condition,
                                   state(), *c, 0.2f)) {
      case swap_pieces::Tap::Selected:
        current_target = NodeRef();
        break;
      case swap_pieces::Tap::Traded:
        move = false;
        judge_later();
        break;
      default:
        break;
    }
  }

  // Judges the board after a move.
  void judge_later(float delay = 0.3f) { invoke(self(), op(&SwapBoard::check_fun), delay, frame_.ticket()); }

  // Solved when every piece stands on its place in `answer`; logs the places and the count.
  bool placed_as(const std::vector<int>& answer, const char* prefix = "") {
    const puzzles::swap::Vals v = swap_pieces::vals(node(), total_objects);
    std::string text = prefix;
    for (int x : v) text += std::to_string(x) + ",";
    const int count = puzzles::swap::count_placed(v, answer);
    log_info(text);
    log_info("cnt..." + std::to_string(count));
    return total_objects > 0 && count >= total_objects;
  }

  virtual void settle_move() { swap_pieces::settle(state(), true, true); }
  virtual void stop_moves() {}

  swap_pieces::TwoTap state() { return {mclip1, mclip2, temp_pos1, temp_pos2, scale_Sequence}; }

  puzzles::PuzzleFrame frame_;

 private:
  D* self() { return static_cast<D*>(this); }
  template <class... A>
  static auto op(void (SwapBoard::*fn)(A...)) {
    return static_cast<void (D::*)(A...)>(fn);
  }
};

}  // namespace lk
