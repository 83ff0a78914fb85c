/*
 * Ties the shared swap board to one fixed neighbour table: the first frame prepares each piece
 * with its number, and taps go to tap_board with that table.
 */
#include "game/puzzles/swap/backup_Swap_Puzzle1.h"

namespace lk {

using G = lk::Global;
namespace sp = swap_pieces;
namespace rules = puzzles::swap;

void backup_Swap_Puzzle1::bind(Binder<backup_Swap_Puzzle1>& b) {
  bind_board(b);
  b.op("click_fun", &backup_Swap_Puzzle1::click_fun);
}

void backup_Swap_Puzzle1::on_first_frame() {
  Global = G::find_global(node());
  for (int i = 1; i <= total_objects; ++i)
    if (SceneNode* n = sp::piece(node(), i)) sp::prepare(*n, i);
}

void backup_Swap_Puzzle1::click_fun() { tap_board(rules::swap_puzzle1_table()); }

}  // namespace lk
