// The process-wide pseudo-random generator. Fixed here rather than taken
// from the C library, so that a seed gives the same search on every
// platform, and so that other code in the host process that seeds or draws
// from the C library's generator cannot disturb a search.
#include <cstdint>

#include "search.h"

namespace {
uint32_t generator_state = 1;
}

int random_seed(int32_t seed) {
    generator_state = static_cast<uint32_t>(seed);
    return 1;
}

int random_next() {
    generator_state = generator_state * 214013u + 2531011u;
    return static_cast<int>((generator_state >> 16) & 0x7FFFu);
}

double random_unit() { return random_next() / 32767.0; }
