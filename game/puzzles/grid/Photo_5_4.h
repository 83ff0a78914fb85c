// Photo_5_4: a photo cut into 20 tiles "b1" ... "b20" on 5 columns and 4 rows (PhotoPuzzle.h).
#pragma once

#include "game/puzzles/grid/PhotoPuzzle.h"

namespace lk {

using Photo_5_4 = PhotoPuzzle<5, 4>;

}  // namespace lk
