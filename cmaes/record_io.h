// Writing a state as doubles and reading it back with every value checked:
// shared by the CMA-ES's record and the surrogate method's.
#ifndef TARVOMEX_CMAES_RECORD_IO_H
#define TARVOMEX_CMAES_RECORD_IO_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cmaes.h"

namespace record_io {

constexpr double kMaxCount = 9007199254740992.0;  // 2^53: integers exact in a double
constexpr double kTwo32 = 4294967296.0;
constexpr double kHuge = 1.7976931348623157e308;

// Writes into a buffer of the record's exact length: plain copies, no
// growth.
struct Writer {
    double* out;
    void put(double x) { *out++ = x; }
    void put(const std::vector<double>& v) { out = std::copy(v.begin(), v.end(), out); }
    // Each 64-bit word as two 32-bit halves.
    void put_word(uint64_t w) {
        put(static_cast<double>(w >> 32));
        put(static_cast<double>(w & 0xffffffffu));
    }
};

// Reads in order; the first failed check keeps its sentence (after the
// prefix naming the record) and makes every later read a no-op.
struct Reader {
    const double* record;
    size_t size;
    const char* prefix;
    size_t position = 0;
    std::string error;

    bool ok() const { return error.empty(); }
    void fail(const std::string& why) {
        if (ok()) error = std::string(prefix) + why;
    }
    double next() { return position < size ? record[position++] : 0; }

    // An integer in [low, high].
    long long count(const char* what, double low, double high) {
        const double x = next();
        if (!(x >= low && x <= high && x == std::floor(x))) {
            fail(std::string(what) + " is not a whole number in its range.");
            return static_cast<long long>(low);
        }
        return static_cast<long long>(x);
    }
    double finite(const char* what) {
        const double x = next();
        if (!std::isfinite(x)) fail(std::string(what) + " is not finite.");
        return x;
    }
    double positive(const char* what) {
        const double x = finite(what);
        if (!(x > 0)) fail(std::string(what) + " is not positive.");
        return x;
    }
    std::vector<double> any_values(long long length) {
        std::vector<double> v(record + position, record + position + length);
        position += length;
        return v;
    }
    // Finite values in [low, high].
    std::vector<double> values(const char* what, long long length, double low, double high) {
        std::vector<double> v = any_values(length);
        for (double x : v) {
            if (!(x >= low && x <= high)) {
                fail(std::string(what) + " holds a value that is not finite or out of range.");
                break;
            }
        }
        return v;
    }
    uint64_t word(const char* what) {
        const long long high = count(what, 0, kTwo32 - 1);
        const long long low = count(what, 0, kTwo32 - 1);
        return (static_cast<uint64_t>(high) << 32) | static_cast<uint64_t>(low);
    }
};

// The header's first two values: the record's tag and the version this
// program writes; the reader then stands after them.
inline void check_tag_and_version(Reader* r, double tag, double version, size_t header_length,
                                  const char* tag_name) {
    if (r->size < header_length) {
        r->fail("it is too short to hold its header.");
    } else if (r->record[0] != tag) {
        r->fail(std::string("it does not start with the ") + tag_name + " tag.");
    } else if (r->record[1] != version) {
        r->fail("it is of another version than this program writes.");
    }
    r->position = 2;
}

// The normal generator's stream: its state words, whether a spare deviate
// waits, and the spare.
inline void put_stream(Writer* w, const NormalStream& stream) {
    for (uint64_t word : stream.state) w->put_word(word);
    w->put(stream.has_spare ? 1 : 0);
    w->put(stream.spare);
}

inline void read_stream(Reader* r, NormalStream* stream) {
    uint64_t any = 0;
    for (uint64_t& w : stream->state) any |= (w = r->word("the generator's state"));
    if (r->ok() && any == 0) r->fail("the generator's state is all zero.");
    stream->has_spare = r->count("the generator's flag", 0, 1) == 1;
    stream->spare = r->finite("the generator's spare deviate");
}

}  // namespace record_io

#endif
