// What the gateway fuzz targets share: reading the fuzz input, the palette
// of awkward values, host arrays planned from bytes, the host functions'
// common checks, the call of the entry and what every call must leave
// behind, the tally of how calls ended, and the count of blocks an input
// leaves allocated.
//
// An input array is read as: kind byte, shape byte, then one value code per
// element (see read_value). Each target maps the kind byte to a class.
#ifndef TARVOMEX_TESTS_FUZZ_FUZZ_SUPPORT_H
#define TARVOMEX_TESTS_FUZZ_FUZZ_SUPPORT_H

#include <sanitizer/allocator_interface.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "cost_bridge.h"
#include "standin_host.h"

namespace fuzz {

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "tarvomex fuzz: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void require(bool condition, const std::string& what) {
    if (!condition) fail(what);
}

class Bytes {
public:
    Bytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint8_t next() { return position_ < size_ ? data_[position_++] : 0; }
    double next_raw_double() {
        uint8_t raw[8];
        for (uint8_t& b : raw) b = next();
        double value;
        std::memcpy(&value, raw, sizeof value);
        return value;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

inline const double PALETTE[] = {
    0.0,
    -0.0,
    1.0,
    -1.0,
    0.5,
    2.0,
    3.0,
    10.0,
    100.0,
    1e-3,
    1e-8,
    kNaN,
    kInf,
    -kInf,
    1e300,
    -1e300,
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    1e-300,
    -1e-300,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::min(),
    1e-310,
    2147483647.0,
    2147483648.0,
    -2147483648.0,
    -2147483649.0,
    1e10,
    -1e10,
    2.9,
    -1.5,
};
constexpr int PALETTE_SIZE = sizeof PALETTE / sizeof PALETTE[0];

// Palette codes first, 255 for a raw double, otherwise a small value in
// steps of 1/8 around 0.
inline double read_value(Bytes& bytes) {
    const uint8_t code = bytes.next();
    if (code < PALETTE_SIZE) return PALETTE[code];
    if (code == 255) return bytes.next_raw_double();
    return (code - 140) / 8.0;
}

inline std::string exact(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Equal, or both NaN.
inline bool same_double(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What an input array is, kept beside the host array for the checks.
struct InputPlan {
    std::string class_name;
    bool complex = false;
    bool sparse = false;
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::size_t pages = 1;  // a third dimension when above 1
    std::string handle_name;  // what a function handle calls
    std::vector<double> values;
    std::size_t elements() const { return rows * columns * pages; }
    std::vector<mwSize> dimensions() const {
        if (pages > 1) return {rows, columns, pages};
        return {rows, columns};
    }
    bool real_double() const { return class_name == "double" && !complex && !sparse; }
    bool numeric() const {
        return class_name == "double" || class_name == "single" || class_name == "int32";
    }
    bool real_numeric_scalar() const { return numeric() && !complex && elements() == 1; }
};

// Values such as the host would hold them in the class: rounded to single,
// to a saturated whole int32, or to 0 and 1.
inline double value_in_class(const std::string& class_name, double value) {
    if (class_name == "single") {
        if (std::isnan(value) || std::isinf(value)) return value;
        if (std::fabs(value) > FLT_MAX) return std::copysign(kInf, value);
        return static_cast<double>(static_cast<float>(value));
    }
    if (class_name == "int32") {
        if (std::isnan(value)) return 0;
        const double whole = std::round(value);
        if (whole > 2147483647.0) return 2147483647.0;
        if (whole < -2147483648.0) return -2147483648.0;
        return whole;
    }
    if (class_name == "logical") return value != 0 ? 1 : 0;
    return value;
}

constexpr std::size_t MAX_ELEMENTS = 128;

// The shape byte and the values of a plan whose class is set. Byte 0 is a
// 1-by-1 array; rows run 0 to 4, columns 0 to 7 or a long row.
inline void read_shape_and_values(Bytes& bytes, InputPlan& plan) {
    const uint8_t shape = bytes.next();
    static const std::size_t LONG_COLUMNS[] = {16, 33, 64, 100};
    plan.rows = ((shape >> 4) + 1) % 5;
    const int column_code = shape & 15;
    plan.columns = column_code < 12 ? (column_code + 1) % 8 : LONG_COLUMNS[column_code - 12];
    const std::size_t count = plan.elements() < MAX_ELEMENTS ? plan.elements() : MAX_ELEMENTS;
    for (std::size_t i = 0; i < count; ++i) {
        plan.values.push_back(value_in_class(plan.class_name, read_value(bytes)));
    }
    plan.values.resize(plan.elements(), 0.0);
}

// The sixteen classes both targets know: mostly double, one complex and one
// sparse kind among them.
inline void set_basic_kind(InputPlan& plan, int kind) {
    static const char* const KINDS[] = {"double",  "double", "double", "double", "double", "double",
                                        "double",  "double", "double", "double", "single", "int32",
                                        "logical", "char",   "cell",   "struct"};
    plan.class_name = KINDS[kind % 16];
    plan.complex = kind == 8;
    plan.sparse = kind == 9;
}

inline mxArray* create_input(const InputPlan& plan) {
    if (plan.class_name == "char") {
        return standin::create_string(std::string(plan.elements(), 'a'));
    }
    if (plan.class_name == "function_handle" && plan.elements() == 1) {
        return standin::create_handle(plan.handle_name);
    }
    if (plan.pages > 1) {
        return standin::create_shaped(plan.class_name, plan.dimensions(), plan.values,
                                      plan.complex);
    }
    return standin::create_array(plan.class_name, plan.rows, plan.columns, plan.values,
                                 plan.complex, plan.sparse);
}

// With TARVOMEX_FUZZ_SHOW set, a replayed input is printed as it decodes.
inline const bool show = std::getenv("TARVOMEX_FUZZ_SHOW") != nullptr;

inline void show_input(int slot, const InputPlan& plan) {
    if (!show) return;
    std::fprintf(stderr, "input %d: %s%s%s %zux%zux%zu%s%s [", slot + 1, plan.class_name.c_str(),
                 plan.complex ? " complex" : "", plan.sparse ? " sparse" : "", plan.rows,
                 plan.columns, plan.pages, plan.handle_name.empty() ? "" : " @",
                 plan.handle_name.c_str());
    for (double v : plan.values) std::fprintf(stderr, " %.17g", v);
    std::fprintf(stderr, " ]\n");
}

inline void show_point(const char* who, int call, const double* point, int n) {
    if (!show) return;
    std::fprintf(stderr, "%s %d:", who, call);
    for (int i = 0; i < n; ++i) std::fprintf(stderr, " %.17g", point[i]);
    std::fprintf(stderr, "\n");
}

// ---------------------------------------------------------------------------
// The cost functions and the calls of the entry.

// The smooth cost of a script's ordinary steps.
inline double bowl(const double* x, int n) {
    double sum = 0.5;
    for (int i = 0; i < n; ++i) sum += (x[i] - 0.1 * (i + 1)) * (x[i] - 0.1 * (i + 1));
    return sum;
}

// Every coordinate of a point the cost function is handed lies in its
// bounds. A box narrower than 20 smallest normals has a subnormal interval
// width: rounded to a whole number of subnormal steps, the 19 steps from
// lower can end up to 10 steps past upper, and halving toward a subnormal
// bound rounds by a step more. That much is let pass, and it only matters
// for boxes under about 4e-307. Bounds given upside down are searched as
// they come, with no promise about the box; the point must still be a
// number.
inline void require_within_bounds(const double* point, const std::vector<double>& lower,
                                  const std::vector<double>& upper, int n) {
    const double slack = 16 * std::numeric_limits<double>::denorm_min();
    for (int i = 0; i < n; ++i) {
        const double lo = lower[i], hi = upper[i];
        require(
            lo > hi ? std::isfinite(point[i]) : point[i] >= lo - slack && point[i] <= hi + slack,
            "point coordinate " + std::to_string(i) + " = " + exact(point[i]) +
                " lies outside its bounds [" + exact(lo) + ", " + exact(hi) + "]");
    }
}

// A result of no numeric class, which the bridge must refuse as a cost:
// text, empty text, a cell, a struct, a logical, or a function handle.
inline mxArray* non_numeric_result(uint8_t parameter, const std::string& handle_name) {
    switch (parameter % 6) {
        case 0: return standin::create_string("abc");
        case 1: return standin::create_string("");
        case 2: return standin::create_array("cell", 1, 1);
        case 3: return standin::create_array("struct", 1, 1);
        case 4: return mxCreateLogicalScalar(true);
        default: return standin::create_handle(handle_name);
    }
}

// How a call of the entry ended, or must end.
enum class Outcome { RESULTS, HOST_ERROR, INTERRUPT };

struct Expected {
    Outcome outcome = Outcome::RESULTS;
    std::string identifier;
    std::string message;  // empty: not compared
};

struct Ending {
    Outcome outcome = Outcome::RESULTS;
    standin::HostError error;  // of a HOST_ERROR
};

// Calls the entry as the host would, with every result slot empty. Whatever
// the outcome, the bridge is torn down afterwards, and a call that failed
// has filled no slot.
template <std::size_t SLOTS>
Ending call_entry(int nlhs, mxArray* (&plhs)[SLOTS], std::vector<mxArray*>& inputs) {
    Ending ending;
    try {
        mexFunction(nlhs, plhs, static_cast<int>(inputs.size()),
                    const_cast<const mxArray**>(inputs.data()));
    } catch (const standin::HostError& e) {
        ending.outcome = Outcome::HOST_ERROR;
        ending.error = e;
    } catch (const standin::Interrupt&) {
        ending.outcome = Outcome::INTERRUPT;
    }
    require(!bridge_state.in_call && bridge_state.input == nullptr,
            "the bridge is still set up after the call");
    if (ending.outcome != Outcome::RESULTS) {
        for (mxArray* p : plhs) require(p == nullptr, "a failed call left a result behind");
    }
    return ending;
}

// A failure inside a host function ends the call with that failure.
inline void require_failure(const Ending& ending, const Expected& expected) {
    require(ending.outcome == expected.outcome,
            "a failure inside a host function did not end the call as it must");
    if (ending.outcome != Outcome::HOST_ERROR) return;
    require(ending.error.identifier == expected.identifier,
            "the failure came back as " + ending.error.identifier + " instead of " +
                expected.identifier);
    require(expected.message.empty() || ending.error.message == expected.message,
            "the failure's message came back as \"" + ending.error.message + "\"");
}

// Destroys the results and the inputs of a call: after that no host array
// may be alive, and none may have been destroyed twice.
template <std::size_t SLOTS>
void release_call(mxArray* (&plhs)[SLOTS], const std::vector<mxArray*>& inputs) {
    for (mxArray* p : plhs) mxDestroyArray(p);
    for (mxArray* a : inputs) mxDestroyArray(a);
    require(standin::live_arrays() == 0,
            std::to_string(standin::live_arrays()) + " host arrays left alive by the call");
    require(standin::invalid_destroys() == 0, "an array was destroyed that was not live");
}

// A call of the entry from inside a host function, with `args` (destroyed
// here) and `nlhs` results: it must be refused with `identifier`, creating
// no array and filling no result. Returns the refusal.
inline standin::HostError refused_nested_call(std::vector<mxArray*> args, int nlhs,
                                              const std::string& identifier) {
    const std::size_t live_before = standin::live_arrays();
    std::vector<mxArray*> out(static_cast<std::size_t>(nlhs > 1 ? nlhs : 1), nullptr);
    bool refused = false;
    standin::HostError error;
    try {
        mexFunction(nlhs, out.data(), static_cast<int>(args.size()),
                    const_cast<const mxArray**>(args.data()));
    } catch (const standin::HostError& e) {
        refused = true;
        error = e;
    }
    require(standin::live_arrays() == live_before, "a refused nested call created arrays");
    for (mxArray* a : args) mxDestroyArray(a);
    require(refused, "a call of the entry from inside a host function was accepted");
    require(error.identifier == identifier, "a nested call failed with " + error.identifier +
                                                " instead of " + identifier);
    for (mxArray* o : out) require(o == nullptr, "a refused nested call filled a result");
    return error;
}

// With TARVOMEX_FUZZ_TALLY set, how the calls ended is printed at exit, to
// see what a corpus reaches: TARGET -runs=0 CORPUS.
inline std::map<std::string, long> tally;
inline char last_outcome[160];  // a fixed buffer: the tally must not allocate during a call
inline void print_tally() {
    for (const auto& entry : tally)
        std::fprintf(stderr, "%8ld  %s\n", entry.second, entry.first.c_str());
}
inline void count(const std::string& how) {
    std::snprintf(last_outcome, sizeof last_outcome, "%s", how.c_str());
}
inline void tally_last_outcome() {
    if (std::getenv("TARVOMEX_FUZZ_TALLY") != nullptr && last_outcome[0] != 0) {
        if (tally.empty()) std::atexit(print_tally);
        ++tally[last_outcome];
    }
    last_outcome[0] = 0;
}

// Blocks allocated and freed on this thread while an input runs, seen
// through the sanitizer's allocation hooks. (The process-wide allocation
// count would also see libFuzzer's own threads.)
inline thread_local bool counting = false;
inline thread_local long long net_blocks = 0;
inline thread_local long long net_bytes = 0;

inline void count_malloc(const volatile void*, std::size_t size) {
    if (!counting) return;
    net_blocks += 1;
    net_bytes += static_cast<long long>(size);
}

inline void count_free(const volatile void* block) {
    if (!counting || block == nullptr) return;
    net_blocks -= 1;
    net_bytes -= static_cast<long long>(__sanitizer_get_allocated_size(const_cast<void*>(block)));
}

inline void install_allocation_count() {
    __sanitizer_install_malloc_and_free_hooks(count_malloc, count_free);
}

// Runs one input: every block it allocates, engine or gateway, must be freed
// again by the time it ends, once the host has forgotten its arrays.
template <typename Body>
void run_counted(Body body) {
    net_blocks = 0;
    net_bytes = 0;
    counting = true;
    body();
    standin::reset();
    counting = false;
    require(net_blocks == 0 && net_bytes == 0,
            std::to_string(net_blocks) + " blocks of " + std::to_string(net_bytes) +
                " bytes left allocated by the call");
    tally_last_outcome();
}

}  // namespace fuzz

#endif
