// The game's shared random generator. The game never seeds it; tests do, for repeatable runs.
#pragma once

#include <cstdint>
#include <random>

namespace lk {

std::mt19937& game_rng();
void seed_game_rng(uint32_t seed);
// Uniform integer in [lo, hi_excl); lo when the range is empty.
int random_range(int lo, int hi_excl);

}  // namespace lk
