#include "game/puzzles/locks/lock_helpers.h"

#include <cmath>

#include "game/core/parse.h"
#include "host/math.h"

namespace lk::locks {

int whole_degrees(float degrees) {
  if (!std::isfinite(degrees)) return 0;
  // nearbyint rounds halves to even in the default rounding mode.
  const int d = int(std::nearbyint(normalize_degrees(degrees)));
  return ((d % 360) + 360) % 360;
}

bool is_prefix(std::string_view entry, std::string_view answer) {
  return entry.size() <= answer.size() && answer.substr(0, entry.size()) == entry;
}

int entry_count(std::string_view answer) {
  int n = 0;
  for (std::string_view piece : split_text(answer, ','))
    if (!trim_ascii(piece).empty()) ++n;
  return n;
}

}  // namespace lk::locks
