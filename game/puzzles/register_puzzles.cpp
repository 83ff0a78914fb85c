/*
 * Registers eighteen puzzle behaviours, each under a text equal to its C++ class name. Including a
 * header is not enough: a class is registered here only through its own call below, so a new
 * puzzle needs both lines.
 */
#include "game/puzzles/grid/Move_Row_Col.h"
#include "game/puzzles/grid/Photo_5_3.h"
#include "game/puzzles/grid/Photo_5_4.h"
#include "game/puzzles/grid/Sukoban_Auto1.h"
#include "game/puzzles/grid/move_puzzle1.h"
#include "game/puzzles/grid/move_puzzle3.h"
#include "game/puzzles/locks/FindSame.h"
#include "game/puzzles/locks/Find_The_Difference.h"
#include "game/puzzles/locks/NumberLock.h"
#include "game/puzzles/locks/click_lock_pz.h"
#include "game/puzzles/locks/count_puzzle.h"
#include "game/puzzles/locks/rot_puzzle.h"
#include "game/puzzles/swap/Count_Equal_Swap.h"
#include "game/puzzles/swap/Swap_All_in_One.h"
#include "game/puzzles/swap/Swap_Move.h"
#include "game/puzzles/swap/Swap_Puzzle2.h"
#include "game/puzzles/swap/backup_Swap_Puzzle1.h"
#include "game/puzzles/swap/backup_swap_empty1.h"
#include "game/register.h"
#include "host/scene/registry.h"

namespace lk {

// The puzzle frame's lock puzzles, the grid puzzles and the swap and jump boards.
void register_puzzle_classes() {
  // The compiler does not compare the text with the template argument, so a slip in either one
  // still builds; when a class is renamed, look at both.
  register_class<NumberLock>("NumberLock");
  register_class<click_lock_pz>("click_lock_pz");
  register_class<rot_puzzle>("rot_puzzle");
  register_class<count_puzzle>("count_puzzle");
  register_class<FindSame>("FindSame");
  register_class<Find_The_Difference>("Find_The_Difference");
  register_class<move_puzzle3>("move_puzzle3");
  register_class<move_puzzle1>("move_puzzle1");
  register_class<Sukoban_Auto1>("Sukoban_Auto1");
  register_class<Move_Row_Col>("Move_Row_Col");
  register_class<Photo_5_3>("Photo_5_3");
  register_class<Photo_5_4>("Photo_5_4");
  register_class<Swap_Puzzle2>("Swap_Puzzle2");
  // Registered like the others, whatever the prefix suggests. Note the capitals: this name has
  // "Swap_Puzzle1", while the other prefixed one has "swap_empty1" in lower case.
  register_class<backup_Swap_Puzzle1>("backup_Swap_Puzzle1");
  register_class<Count_Equal_Swap>("Count_Equal_Swap");
  register_class<backup_swap_empty1>("backup_swap_empty1");
  register_class<Swap_Move>("Swap_Move");
  register_class<Swap_All_in_One>("Swap_All_in_One");
}

}  // namespace lk
