/*
 * Numbers the tiles and judges them by writing each tile's number (`pro`) into the slot of the
 * place it stands on (`val`). Tap handling comes from SwapBoard; this class hands it the table of
 * allowed moves.
 */
#include "game/puzzles/swap/Count_Equal_Swap.h"

namespace lk {

using G = lk::Global;
namespace sp = swap_pieces;
namespace rules = puzzles::swap;

void Count_Equal_Swap::bind(Binder<Count_Equal_Swap>& b) {
  bind_board(b);
  b.op("click_fun", &Count_Equal_Swap::click_fun);
}

void Count_Equal_Swap::on_first_frame() {
  Global = G::find_global(node());
  for (int i = 1; i <= total_objects; ++i)
    if (SceneNode* n = sp::piece(node(), i)) {
      Property* p = sp::prepare(*n, i);
      p->pro = i;
    }
}

void Count_Equal_Swap::click_fun() { tap_board(rules::count_equal_table()); }

bool Count_Equal_Swap::solved_now() {
  // Ten slots let places 1 ... 9 index directly, with slot 0 unused; a place without a tile stays
  // 0.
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
    // The line shows the place of tile i, then the number standing on place i.
    log_info(std::to_string(i) + "......" + std::to_string(p ? p->val : 0) + "....cnt..arr...." +
             std::to_string(cnt_arr[size_t(i)]));
  }
  return rules::magic_slots_solved(cnt_arr);
}

}  // namespace lk
