#include "game/puzzles/swap/backup_Swap_Puzzle1.h"

#include "game/core/Global.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;
namespace sp = swap_pieces;
namespace rules = puzzles::swap;

void backup_Swap_Puzzle1::bind(Binder<backup_Swap_Puzzle1>& b) {
  b.field("Skip", &backup_Swap_Puzzle1::Skip);
  b.op("click_fun", &backup_Swap_Puzzle1::click_fun)
      .op("check_fun", &backup_Swap_Puzzle1::check_fun)
      .op("skip_fun", &backup_Swap_Puzzle1::skip_fun)
      .op("skip_visible", &backup_Swap_Puzzle1::skip_visible)
      .op("open_fun", &backup_Swap_Puzzle1::open_fun);
  b.reset([] { Global = {}; });
}

void backup_Swap_Puzzle1::on_first_frame() {
  Global = G::find_global(node());
  for (int i = 1; i <= total_objects; ++i)
    if (SceneNode* n = sp::piece(node(), i)) {
      sp::prepare(*n, i);
    }
}

void backup_Swap_Puzzle1::on_activate() {
  Global = G::find_global(node());
  if (frame_.activate(*this, Global.get(), Skip, seen_val, iobj_remove, saw_another_hint))
    invoke(this, &backup_Swap_Puzzle1::skip_visible, puzzles::PuzzleFrame::kSkipDelay);
}

void backup_Swap_Puzzle1::on_frame() {
  SceneNode* hit = frame_.pointer_hit(*this, move);
  if (!hit || (!hit->get<Property>() && hit->name() != "skip" && hit->name() != "view")) return;
  current_target = hit;
  click_fun();
}

void backup_Swap_Puzzle1::on_deactivate() {
  if (!frame_.deactivate(Global.get())) return;
  Tweens& tw = scene().tweens();
  scale_Sequence.kill();
  sp::restore_all(tw, node(), total_objects);
  mclip1 = mclip2 = NodeRef();
  move = true;
}

void backup_Swap_Puzzle1::click_fun() {
  SceneNode* c = current_target.get();
  if (!c) return;
  G* g = Global.get();
  Tweens& tw = scene().tweens();
  if (c->name() == "skip") {
    move = false;
    skip_val = true;
    skip_fun();
    return;
  }
  switch (sp::board_tap(tw, g, node(), total_objects, rules::swap_puzzle1_table(), move_condition, state(), *c, 0.2f)) {
    case sp::Tap::Selected:
      current_target = NodeRef();
      break;
    case sp::Tap::Traded:
      move = false;
      invoke(this, &backup_Swap_Puzzle1::check_fun, 0.3f, frame_.ticket());
      break;
    default:
      break;
  }
}

void backup_Swap_Puzzle1::check_fun(puzzles::Ticket t) {
  // A reset since the move was scheduled already put the board back and reopened input.
  if (!frame_.current(t)) return;
  bool solved = false;
  if (!skip_val) {
    sp::settle(state(), true, true);
    solved = solved_now();
  }
  if ((solved || skip_val) && frame_.clue_gate(seen_val)) {
    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
      invoke(this, &backup_Swap_Puzzle1::open_fun, 0.3f, t);
    return;
  }
  move = true;
}

void backup_Swap_Puzzle1::skip_fun() {
  skip_val = true;
  frame_.skip_ad(Global.get());
  invoke(this, &backup_Swap_Puzzle1::check_fun, 0.1f, frame_.ticket());
}

void backup_Swap_Puzzle1::skip_visible() { frame_.skip_visible(*this, Global.get()); }

void backup_Swap_Puzzle1::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

bool backup_Swap_Puzzle1::solved_now() {
  const rules::Vals v = sp::vals(node(), total_objects);
  std::string text;
  for (int x : v) text += std::to_string(x) + ",";
  const int count = rules::count_placed(v, ans_arr);
  log_info(text);
  log_info("cnt..." + std::to_string(count));
  return total_objects > 0 && count >= total_objects;
}

}  // namespace lk
