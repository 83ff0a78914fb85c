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

RotationPress rotation_press(int pro, int step, int top) {
  RotationPress r{pro + step, false};
  if (top != 0 && r.pro > top) r = {step, true};
  // Values are whole degrees 0 ... 359, whatever the step's sign or size.
  r.pro = ((r.pro % 360) + 360) % 360;
  return r;
}

std::set<int> rotation_values(int pro, int step, int top) {
  std::set<int> out{rotation_start_value(pro, top)};
  // After the first press the angle is one of 360, so the presses repeat within 361.
  std::set<int> angles;
  for (int i = 0; i <= 360 && step != 0; ++i) {
    pro = rotation_press(pro, step, top).pro;
    if (!angles.insert(pro).second) break;
    out.insert(pro);
  }
  return out;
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
