// The pseudo-random generator, inline so that the draw loop does not pay a
// call per variate. Fixed here rather than taken from the C library, so that
// a seed gives the same search on every platform, and so that other code in
// the host process that seeds or draws from the C library's generator cannot
// disturb a search. Each search owns its stream (SearchContext::generator),
// so searches advanced side by side, or one started inside another's cost
// function, leave each other's sequence alone.
#ifndef TARVOMEX_ENGINE_RANDOM_STREAM_H
#define TARVOMEX_ENGINE_RANDOM_STREAM_H

#include <cstdint>

#include "search.h"

inline void random_stream_seed(RandomStream* stream, int32_t seed) {
    stream->state = static_cast<uint32_t>(seed);
}

// One step of the generator: state * multiplier + increment, modulo 2^32.
constexpr uint32_t RANDOM_STREAM_MULTIPLIER = 214013u;
constexpr uint32_t RANDOM_STREAM_INCREMENT = 2531011u;

// Next value, 0 to 32767.
inline int random_stream_next(RandomStream* stream) {
    stream->state = stream->state * RANDOM_STREAM_MULTIPLIER + RANDOM_STREAM_INCREMENT;
    return static_cast<int>((stream->state >> 16) & 0x7FFFu);
}

// The largest generator value, the divisor that makes a variate of it.
constexpr double RANDOM_STREAM_MAX = 32767.0;

// A uniform variate in [0, 1] from a generator value; both ends can occur.
inline double random_stream_unit(double value) { return value / RANDOM_STREAM_MAX; }

#endif
