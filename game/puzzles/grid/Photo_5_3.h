// Photo_5_3: a photo cut into 15 tiles "b1" ... "b15" on 5 columns and 3 rows (PhotoPuzzle.h).
#pragma once

#include "game/puzzles/grid/PhotoPuzzle.h"

namespace lk {

using Photo_5_3 = PhotoPuzzle<5, 3>;

}  // namespace lk
