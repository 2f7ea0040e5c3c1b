// The bits of a double and a running hash of them, shared by the engine's
// and the CMA-ES fingerprint programs so that both print and hash alike.
#ifndef TARVOMEX_BENCH_FINGERPRINT_HASH_H
#define TARVOMEX_BENCH_FINGERPRINT_HASH_H

#include <cstdint>
#include <cstring>

inline uint64_t bits(double value) {
    uint64_t out;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

// FNV-1a over the bytes of every value added: a change in any one shows even
// when the best result happens to survive it.
struct BitsHash {
    uint64_t hash = 1469598103934665603ull;
    void add(double value) {
        const uint64_t b = bits(value);
        for (int byte = 0; byte < 8; ++byte) {
            hash ^= (b >> (8 * byte)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
};

#endif
