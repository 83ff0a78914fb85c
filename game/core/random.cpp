/*
 * Keeps one Mersenne Twister for the whole process, seeded from the system's random device on
 * first use.
 */
#include "game/core/random.h"

namespace lk {

std::mt19937& game_rng() {
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}

void seed_game_rng(uint32_t seed) { game_rng().seed(seed); }

int random_range(int lo, int hi_excl) {
  if (hi_excl <= lo + 1) return lo;
  // The distribution includes both ends, hence the minus one: (3, 6) draws 3, 4 or 5.
  return std::uniform_int_distribution<int>(lo, hi_excl - 1)(game_rng());
}

}  // namespace lk
