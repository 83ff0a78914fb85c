// Small shared steps of the lock puzzles: whole-degree angles, entry texts compared with an
// answer, and the pieces of an answer.
#pragma once

#include <string>
#include <string_view>

namespace lk::locks {

// An angle in whole degrees 0 ... 359: normalised first, then rounded to the nearest integer
// (halves to even), so -90 and 270 read the same.
int whole_degrees(float degrees);

// True when `entry` is the start of `answer` (or all of it). An entry longer than the answer is
// never a start of it.
bool is_prefix(std::string_view entry, std::string_view answer);

// The number of values an answer lists ("3,1,2," -> 3); empty pieces do not count.
int entry_count(std::string_view answer);

}  // namespace lk::locks
