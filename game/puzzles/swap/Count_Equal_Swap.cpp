#include "game/puzzles/swap/Count_Equal_Swap.h"

#include "game/core/Global.h"
#include "game/rooms/Property.h"
#include "host/log.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk {

using G = lk::Global;
namespace sp = swap_pieces;
namespace rules = puzzles::swap;

void Count_Equal_Swap::bind(Binder<Count_Equal_Swap>& b) {
  b.field("Skip", &Count_Equal_Swap::Skip);
  b.op("click_fun", &Count_Equal_Swap::click_fun)
      .op("check_fun", &Count_Equal_Swap::check_fun)
      .op("skip_fun", &Count_Equal_Swap::skip_fun)
      .op("skip_visible", &Count_Equal_Swap::skip_visible)
      .op("open_fun", &Count_Equal_Swap::open_fun);
  b.reset([] { Global = {}; });
}

void Count_Equal_Swap::on_first_frame() {
  Global = G::find_global(node());
  for (int i = 1; i <= total_objects; ++i)
    if (SceneNode* n = sp::piece(node(), i)) {
      Property* p = sp::prepare(*n, i);
      p->pro = i;
    }
}

void Count_Equal_Swap::on_activate() {
  Global = G::find_global(node());
  if (frame_.activate(*this, Global.get(), Skip, seen_val, iobj_remove, saw_another_hint))
    invoke(this, &Count_Equal_Swap::skip_visible, puzzles::PuzzleFrame::kSkipDelay);
}

void Count_Equal_Swap::on_frame() {
  SceneNode* hit = frame_.pointer_hit(*this, move);
  if (!hit || (!hit->get<Property>() && hit->name() != "skip" && hit->name() != "view")) return;
  current_target = hit;
  click_fun();
}

void Count_Equal_Swap::on_deactivate() {
  if (!frame_.deactivate(Global.get())) return;
  Tweens& tw = scene().tweens();
  scale_Sequence.kill();
  sp::restore_all(tw, node(), total_objects);
  mclip1 = mclip2 = NodeRef();
  move = true;
}

void Count_Equal_Swap::click_fun() {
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
  switch (sp::board_tap(tw, g, node(), total_objects, rules::count_equal_table(), move_condition, state(), *c, 0.2f)) {
    case sp::Tap::Selected:
      current_target = NodeRef();
      break;
    case sp::Tap::Traded:
      move = false;
      invoke(this, &Count_Equal_Swap::check_fun, 0.3f, frame_.ticket());
      break;
    default:
      break;
  }
}

void Count_Equal_Swap::check_fun(puzzles::Ticket t) {
  // A reset since the move was scheduled already put the board back and reopened input.
  if (!frame_.current(t)) return;
  bool solved = false;
  if (!skip_val) {
    sp::settle(state(), true, true);
    solved = solved_now();
  }
  if ((solved || skip_val) && frame_.clue_gate(seen_val)) {
    if (frame_.succeed(Global.get(), t, saw_another_hint, iobj_remove, iobj_conditions))
      invoke(this, &Count_Equal_Swap::open_fun, 0.3f, t);
    return;
  }
  move = true;
}

void Count_Equal_Swap::skip_fun() {
  skip_val = true;
  frame_.skip_ad(Global.get());
  invoke(this, &Count_Equal_Swap::check_fun, 0.1f, frame_.ticket());
}

void Count_Equal_Swap::skip_visible() { frame_.skip_visible(*this, Global.get()); }

void Count_Equal_Swap::open_fun(puzzles::Ticket t) { frame_.open(*this, Global.get(), t); }

bool Count_Equal_Swap::solved_now() {
  cnt_arr.assign(10, 0);
  for (int i = 1; i <= total_objects; ++i) {
    const SceneNode* n = sp::piece(node(), i);
    const Property* p = n ? n->get<Property>() : nullptr;
    if (!p) continue;
    // A place outside the grid has no slot (the board holds nine places).
    if (p->val >= 1 && p->val <= 9) cnt_arr[size_t(p->val)] = p->pro;
  }
  for (int i = 1; i <= total_objects && i <= 9; ++i) {
    const SceneNode* n = sp::piece(node(), i);
    const Property* p = n ? n->get<Property>() : nullptr;
    log_info(std::to_string(i) + "......" + std::to_string(p ? p->val : 0) + "....cnt..arr...." +
             std::to_string(cnt_arr[size_t(i)]));
  }
  return rules::magic_slots_solved(cnt_arr);
}

}  // namespace lk
