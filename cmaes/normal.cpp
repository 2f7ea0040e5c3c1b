// Normal deviates that are the same doubles on every platform.
//
// Bits: xoshiro256** (Blackman and Vigna), a 256-bit state seeded by four
// outputs of splitmix64 from the 64-bit seed, so that nearby seeds give
// unrelated streams and the state is never all zero.
// Uniform: the top 53 bits of an output times 2^-53, in [0, 1).
// Normal: Marsaglia's polar method. Draw u, v uniform in (-1, 1) until
// 0 < s = u^2 + v^2 < 1; then u f and v f with f = sqrt(-2 log(s) / s) are
// two independent standard normal deviates. The second is kept for the next
// call. It needs only log (our portable one) and sqrt, which IEEE arithmetic
// rounds the same everywhere, unlike the sine and cosine of Box and Muller.
#include <cmath>

#include "cmaes.h"

namespace {

uint64_t rotate_left(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t splitmix64(uint64_t* x) {
    uint64_t z = (*x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

void normal_stream_seed(NormalStream* stream, uint64_t seed) {
    uint64_t x = seed;
    for (uint64_t& word : stream->state) word = splitmix64(&x);
    stream->has_spare = false;
    stream->spare = 0;
}

uint64_t normal_stream_next_bits(NormalStream* stream) {
    uint64_t* s = stream->state;
    const uint64_t result = rotate_left(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotate_left(s[3], 45);
    return result;
}

double normal_stream_uniform(NormalStream* stream) {
    return static_cast<double>(normal_stream_next_bits(stream) >> 11) * 0x1.0p-53;
}

double normal_stream_normal(NormalStream* stream) {
    if (stream->has_spare) {
        stream->has_spare = false;
        return stream->spare;
    }
    double u, v, s;
    do {
        u = 2 * normal_stream_uniform(stream) - 1;
        v = 2 * normal_stream_uniform(stream) - 1;
        s = u * u + v * v;
    } while (s >= 1 || s == 0);
    const double factor = std::sqrt(-2 * portable_log(s) / s);
    stream->spare = v * factor;
    stream->has_spare = true;
    return u * factor;
}
