// A run's state at a cycle boundary as bytes, and back. Every field is
// written byte by byte, least significant first, and doubles by their bit
// patterns, so the bytes do not depend on the build's byte order, padding or
// type sizes. The reader checks the whole string before it allocates
// anything, so that a damaged or hostile one can only be refused.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "search.h"
#include "work_array.h"

namespace {

constexpr unsigned char STATE_TAG[8] = {'T', 'V', 'M', 'X', 'R', 'U', 'N', 0};
constexpr std::size_t HEADER_BYTES = sizeof STATE_TAG + 4 + 4 + 4;  // tag, version, n, restart
constexpr int SETTING_COUNT = 14;   // the int32 fields of the context, below
constexpr int SCALAR_COUNT = 4;     // the double fields of the context, below
constexpr std::size_t CHECKSUM_BYTES = 8;
constexpr std::size_t AXIS_BYTES = 4 + 8 * (3 + 3 * AXIS_INTERVALS);

uint64_t double_bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double double_of(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// 64-bit FNV-1a: catches damage, not forgery, which the checks below handle.
uint64_t checksum_of(const unsigned char* bytes, std::size_t size) {
    uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// The length of a state of n variables, with or without the restart best's
// point; n is at most RUN_STATE_MAX_DIMENSION, so nothing overflows.
std::size_t state_bytes(int32_t n, int32_t has_restart_point) {
    const auto count = static_cast<std::size_t>(n);
    const std::size_t points = 3 + HISTORY_LENGTH + (has_restart_point ? 1 : 0);
    return HEADER_BYTES + 4 * SETTING_COUNT + 8 * SCALAR_COUNT + 8 * HISTORY_LENGTH +
           8 * points * count + AXIS_BYTES * count + CHECKSUM_BYTES;
}

struct Writer {
    unsigned char* at;
    void u32(uint32_t value) {
        for (int b = 0; b < 4; ++b) *at++ = static_cast<unsigned char>(value >> (8 * b));
    }
    void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
    void u64(uint64_t value) {
        for (int b = 0; b < 8; ++b) *at++ = static_cast<unsigned char>(value >> (8 * b));
    }
    void real(double value) { u64(double_bits(value)); }
    void reals(int count, const double* values) {
        for (int j = 0; j < count; ++j) real(values[j]);
    }
};

// Reads what the writer wrote; the length was checked beforehand.
struct Reader {
    const unsigned char* at;
    uint32_t u32() {
        uint32_t value = 0;
        for (int b = 0; b < 4; ++b) value |= static_cast<uint32_t>(*at++) << (8 * b);
        return value;
    }
    int32_t i32() {
        const uint32_t value = u32();
        int32_t out;
        std::memcpy(&out, &value, sizeof out);
        return out;
    }
    uint64_t u64() {
        uint64_t value = 0;
        for (int b = 0; b < 8; ++b) value |= static_cast<uint64_t>(*at++) << (8 * b);
        return value;
    }
    double real() { return double_of(u64()); }
    void reals(int count, double* values) {
        for (int j = 0; j < count; ++j) values[j] = real();
    }
};

// Between cycles the run holds no cycle: the hook is called after the
// cycle's arrays were released and before the next cycle takes new ones.
bool at_cycle_boundary(const SearchRun* run) {
    return run != nullptr && run->in_progress && run->context != nullptr &&
           run->cycle.points == nullptr && run->context->dimension >= 1 &&
           run->context->dimension <= RUN_STATE_MAX_DIMENSION;
}

int32_t has_restart_point(const SearchContext* context) {
    return context->restart_best_point != nullptr ? 1 : 0;
}

// The int32 fields, in their order in the bytes.
void write_settings(Writer& out, const SearchContext* c) {
    const int32_t settings[SETTING_COUNT] = {
        c->samples_per_update, c->updates_per_refinement, c->refinement_limit,
        c->subdomain_limit,    c->seed,                   c->verbosity,
        c->has_best,           c->subdomain_counter,      c->refinement_counter,
        c->update_counter,     c->sample_counter,         c->last_restart,
        c->keep_restart_best,  static_cast<int32_t>(c->generator.state)};
    for (int32_t value : settings) out.i32(value);
}

void write_axis(Writer& out, const Axis* axis) {
    out.i32(axis->interval_count);
    out.real(axis->lower);
    out.real(axis->upper);
    out.real(axis->precision);
    out.reals(AXIS_INTERVALS, axis->edges);
    out.reals(AXIS_INTERVALS, axis->probabilities);
    out.reals(AXIS_INTERVALS, axis->cumulative);
}

// Checking: a plain image of the fields, read and checked before anything is
// built.

struct Settings {
    int32_t samples_per_update, updates_per_refinement, refinement_limit, subdomain_limit, seed,
        verbosity, has_best, subdomain_counter, refinement_counter, update_counter,
        sample_counter, last_restart, keep_restart_best, generator;
};

Settings read_settings(Reader& in) {
    Settings s;
    int32_t* fields[SETTING_COUNT] = {
        &s.samples_per_update, &s.updates_per_refinement, &s.refinement_limit,
        &s.subdomain_limit,    &s.seed,                   &s.verbosity,
        &s.has_best,           &s.subdomain_counter,      &s.refinement_counter,
        &s.update_counter,     &s.sample_counter,         &s.last_restart,
        &s.keep_restart_best,  &s.generator};
    for (int32_t* field : fields) *field = in.i32();
    return s;
}

bool is_flag(int32_t value) { return value == 0 || value == 1; }

// What the run guarantees of its counters, and what the next cycle's
// relative index, which indexes the history, needs: a restart lies before
// the current cycle, and a restart's best has its point. Every reinforcement
// cycle draws a batch, so that no restored state can keep the engine busy
// for long without asking the cost function (and a host its interrupts).
bool settings_hold(const Settings& s, int32_t n, int32_t restart_point) {
    const int64_t batch = s.samples_per_update;
    return s.samples_per_update >= 1 && s.updates_per_refinement >= 1 && is_flag(s.has_best) &&
           is_flag(s.keep_restart_best) &&
           (restart_point == 1 || (s.keep_restart_best == 0 && s.last_restart == 0)) &&
           batch * n <= RUN_STATE_MAX_BATCH_VALUES && s.subdomain_counter >= 0 &&
           s.subdomain_counter <= s.subdomain_limit && s.last_restart >= 0 &&
           (s.last_restart == 0 || s.last_restart < s.subdomain_counter) &&
           s.refinement_counter >= 0 && s.update_counter >= 0 && s.sample_counter >= 0;
}

bool all_finite(Reader in, int count) {
    for (int j = 0; j < count; ++j) {
        if (!std::isfinite(in.real())) return false;
    }
    return true;
}

bool all_finite_non_negative(Reader in, int count) {
    for (int j = 0; j < count; ++j) {
        const double value = in.real();
        if (!(std::isfinite(value) && value >= 0)) return false;
    }
    return true;
}

// An axis as every run on finite bounds leaves it: its interval count, and
// finite bounds, edges and masses. (Edge order is not required: the lookups
// are safe on any table, and in boxes only a few subnormal steps wide the
// engine's own rounding can lay edges out of order.)
bool axis_holds(Reader in) {
    if (in.i32() != AXIS_INTERVALS) return false;
    const double lower = in.real();
    const double upper = in.real();
    in.real();  // the resolution: only ever compared
    if (!(std::isfinite(lower) && std::isfinite(upper))) return false;
    if (!all_finite(in, AXIS_INTERVALS)) return false;
    in.at += 8 * AXIS_INTERVALS;
    return all_finite_non_negative(in, 2 * AXIS_INTERVALS);
}

// Everything after the header, with the reader at the settings.
bool body_holds(Reader in, int32_t n, int32_t restart_point) {
    if (!settings_hold(read_settings(in), n, restart_point)) return false;
    in.at += 8 * SCALAR_COUNT;      // costs, the target and the narrowing factor: any value
    if (!all_finite(in, 3 * n)) return false;  // initial bounds, best point
    in.at += 8 * 3 * static_cast<std::size_t>(n);
    in.at += 8 * HISTORY_LENGTH;    // history costs: any value
    const int points = (HISTORY_LENGTH + restart_point) * n;
    if (!all_finite(in, points)) return false;
    in.at += 8 * static_cast<std::size_t>(points);
    for (int i = 0; i < n; ++i) {
        if (!axis_holds(in)) return false;
        in.at += AXIS_BYTES;
    }
    return true;
}

int check_state(const unsigned char* bytes, std::size_t size, int32_t* n, int32_t* restart) {
    if (bytes == nullptr || size < HEADER_BYTES + CHECKSUM_BYTES ||
        std::memcmp(bytes, STATE_TAG, sizeof STATE_TAG) != 0) {
        return RUN_STATE_CORRUPT;
    }
    Reader in = {bytes + sizeof STATE_TAG};
    const uint32_t version = in.u32();
    *n = in.i32();
    *restart = in.i32();
    // A version is refused as newer only when the rest is intact, so that
    // damage to the version field reads as damage.
    const bool intact = checksum_of(bytes, size - CHECKSUM_BYTES) ==
                        Reader{bytes + size - CHECKSUM_BYTES}.u64();
    if (version > RUN_STATE_VERSION && intact) return RUN_STATE_NEWER;
    if (version != RUN_STATE_VERSION || !intact) return RUN_STATE_CORRUPT;
    if (*n < 1 || *n > RUN_STATE_MAX_DIMENSION || !is_flag(*restart) ||
        size != state_bytes(*n, *restart)) {
        return RUN_STATE_CORRUPT;
    }
    return body_holds(in, *n, *restart) ? RUN_STATE_GOOD : RUN_STATE_CORRUPT;
}

// Building, from bytes that passed the checks.

void apply_settings(const Settings& s, SearchContext* c) {
    c->samples_per_update = s.samples_per_update;
    c->updates_per_refinement = s.updates_per_refinement;
    c->refinement_limit = s.refinement_limit;
    c->subdomain_limit = s.subdomain_limit;
    c->seed = s.seed;
    c->verbosity = s.verbosity;
    c->has_best = s.has_best;
    c->subdomain_counter = s.subdomain_counter;
    c->refinement_counter = s.refinement_counter;
    c->update_counter = s.update_counter;
    c->sample_counter = s.sample_counter;
    c->last_restart = s.last_restart;
    c->keep_restart_best = s.keep_restart_best;
    c->generator.state = static_cast<uint32_t>(s.generator);
}

// In an axis of axis_create's own, so that its tables keep their layout.
Axis* read_axis(Reader& in) {
    in.i32();  // AXIS_INTERVALS, checked
    const double lower = in.real();
    const double upper = in.real();
    Axis* axis = axis_create(lower, upper);
    axis->precision = in.real();
    in.reals(AXIS_INTERVALS, axis->edges);
    in.reals(AXIS_INTERVALS, axis->probabilities);
    in.reals(AXIS_INTERVALS, axis->cumulative);
    return axis;
}

}  // namespace

std::size_t run_state_size(const SearchRun* run) {
    if (!at_cycle_boundary(run)) return 0;
    return state_bytes(run->context->dimension, has_restart_point(run->context));
}

int run_save(const SearchRun* run, unsigned char* bytes, std::size_t capacity,
             std::size_t* size) {
    const std::size_t length = run_state_size(run);
    if (length == 0 || bytes == nullptr || capacity < length) return 0;
    const SearchContext* c = run->context;
    const int n = c->dimension;
    Writer out = {bytes};
    std::memcpy(out.at, STATE_TAG, sizeof STATE_TAG);
    out.at += sizeof STATE_TAG;
    out.u32(RUN_STATE_VERSION);
    out.i32(n);
    out.i32(has_restart_point(c));
    write_settings(out, c);
    out.real(c->best_cost);
    out.real(c->target_cost);
    out.real(c->narrowing_factor);
    out.real(c->restart_best_cost);
    out.reals(n, run->initial_lower);
    out.reals(n, run->initial_upper);
    out.reals(n, c->best_point);
    out.reals(HISTORY_LENGTH, c->history_costs);
    out.reals(HISTORY_LENGTH * n, c->history_points);
    if (c->restart_best_point != nullptr) out.reals(n, c->restart_best_point);
    for (int i = 0; i < n; ++i) write_axis(out, c->axes[i]);
    out.u64(checksum_of(bytes, length - CHECKSUM_BYTES));
    if (size != nullptr) *size = length;
    return 1;
}

int run_restore(const unsigned char* bytes, std::size_t size, SearchContext** context,
                SearchRun* run, int* reason) {
    int32_t n = 0;
    int32_t restart_point = 0;
    const int verdict = context != nullptr && run != nullptr
                            ? check_state(bytes, size, &n, &restart_point)
                            : RUN_STATE_CORRUPT;
    if (reason != nullptr) *reason = verdict;
    if (verdict != RUN_STATE_GOOD) return 0;

    Reader in = {bytes + HEADER_BYTES};
    const Settings settings = read_settings(in);
    SearchContext* c = context_create(n, settings.refinement_limit, settings.subdomain_limit, 0);
    apply_settings(settings, c);
    c->best_cost = in.real();
    c->target_cost = in.real();
    c->narrowing_factor = in.real();
    c->restart_best_cost = in.real();

    *run = SearchRun{};
    run->context = c;
    run->initial_lower = allocate_doubles(n);
    run->initial_upper = allocate_doubles(n);
    in.reals(n, run->initial_lower);
    in.reals(n, run->initial_upper);
    in.reals(n, c->best_point);
    in.reals(HISTORY_LENGTH, c->history_costs);
    in.reals(HISTORY_LENGTH * n, c->history_points);
    if (restart_point) {
        c->restart_best_point = allocate_doubles(n);
        in.reals(n, c->restart_best_point);
    }
    for (int i = 0; i < n; ++i) c->axes[i] = read_axis(in);

    const int batch = c->samples_per_update > 0 ? c->samples_per_update : 0;
    run->costs = allocate_doubles(static_cast<std::size_t>(batch));
    run->batch_size = batch;
    run->relative_index = run_relative_index(c);
    run->in_progress = 1;
    *context = c;
    return 1;
}
