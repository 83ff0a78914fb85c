// Small shared steps of the lock puzzles: whole-degree angles, a rotation button's presses, entry
// texts compared with an answer, and the pieces of an answer.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace lk::locks {

// An angle in whole degrees 0 ... 359: normalised first, then rounded to the nearest integer
// (halves to even), so -90 and 270 read the same.
int whole_degrees(float degrees);

// One press of a number lock's rotation button at angle `pro`: `step` degrees on, and back to
// `step` (from a rotation of 0, `restarted`) when that passes the top angle `top` (0: none).
struct RotationPress {
  int pro = 0;  // whole degrees 0 ... 359
  bool restarted = false;
};
RotationPress rotation_press(int pro, int step, int top);
// The value a rotation button counts before any press: its angle, or its top angle at 0 degrees.
inline int rotation_start_value(int pro, int top) { return pro != 0 ? pro : top; }
// Every value a rotation button starting at `pro` can show: the start value and the angles its
// presses reach.
std::set<int> rotation_values(int pro, int step, int top);

// True when `entry` is the start of `answer` (or all of it). An entry longer than the answer is
// never a start of it.
bool is_prefix(std::string_view entry, std::string_view answer);

// The number of values an answer lists ("3,1,2," -> 3); empty pieces do not count.
int entry_count(std::string_view answer);

}  // namespace lk::locks
