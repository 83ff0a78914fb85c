#include "game/puzzles/locks/FindSame.h"
#include "game/puzzles/locks/Find_The_Difference.h"
#include "game/puzzles/locks/NumberLock.h"
#include "game/puzzles/locks/click_lock_pz.h"
#include "game/puzzles/locks/count_puzzle.h"
#include "game/puzzles/locks/rot_puzzle.h"
#include "game/register.h"
#include "host/scene/registry.h"

namespace lk {

// The puzzle frame's lock puzzles.
void register_puzzle_classes() {
  register_class<NumberLock>("NumberLock");
  register_class<click_lock_pz>("click_lock_pz");
  register_class<rot_puzzle>("rot_puzzle");
  register_class<count_puzzle>("count_puzzle");
  register_class<FindSame>("FindSame");
  register_class<Find_The_Difference>("Find_The_Difference");
}

}  // namespace lk
