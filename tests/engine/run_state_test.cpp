// A run saved at a cycle boundary and restored goes on exactly as the run
// that was never stopped; bytes that are not a good state are refused with
// their reason, and nothing is built from them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine_test_support.h"
#include "search.h"

using engine_test::bits;

namespace {

// One row of the table. A run ends early once its best cost is at or below target, so -1e300 keeps
// the target out of reach and 1e300 is met by the first costs.
struct Setting {
    const char* name;
    int dimension, refinement_limit, subdomain_limit, seed;
    double precision, target;
};

// Several dimensions, restarts, a target reached part-way and at the first
// cycle, no refinement cycles, and the limits 1 and 2.
const Setting kSettings[] = {
    {"plain", 2, 5, 8, 31, 1e-8, -1e300},
    {"restarts", 3, 4, 14, -7, 1.0, -1e300},
    {"restarts in five", 5, 3, 16, 11, 2.0, -1e300},
    {"target part-way", 2, 6, 20, 3, 1e-8, 0.05},
    {"target at once", 1, 4, 5, 8, 1e-8, 1e300},
    {"no refinement cycles", 2, 0, 3, 1, 1e-8, -1e300},
    {"limit 1", 2, 4, 1, 9, 1e-8, -1e300},
    {"limit 2", 4, 4, 2, 12, 1e-8, -1e300},
};

// What a search did and left behind.
struct Course {
    // Flat list with a stride of dimension + 1: in two dimensions, evaluation k fills entries 3k
    // to 3k + 2, the cost last.
    std::vector<double> evaluated;  // every point's values, then its cost
    std::vector<int> hook_cycles;
    std::vector<double> best_point, history_costs, restart_point;
    double best_cost = 0, restart_cost = 0;
    int subdomain_counter = 0, last_restart = 0;
    uint32_t generator = 0;
};

// The hook's data: the course, and at which hook call to save the run.
struct Search {
    Course course;
    // Set by attach. The hook is handed only the context, so it finds the run to save through this
    // pointer.
    SearchRun* run = nullptr;
    int save_at_call = -1;  // counted from 0; -1 never
    int calls = 0;
    std::vector<unsigned char> saved;
};

// Records each evaluation in call order, so a resumed run that draws one different point, or one
// point more or fewer, no longer matches.
double search_cost(SearchContext* context, const double* point) {
    auto* search = static_cast<Search*>(context->hook_data);
    const double cost = engine_test::bowl_cost(point, context->dimension);
    search->course.evaluated.insert(search->course.evaluated.end(), point,
                                    point + context->dimension);
    search->course.evaluated.push_back(cost);
    return cost;
}

// Saves at the chosen call and stops the run there.
int search_hook(SearchContext* context, int cycles_completed) {
    auto* search = static_cast<Search*>(context->hook_data);
    search->course.hook_cycles.push_back(cycles_completed);
    // The count moves on at every call, matching or not, so save_at_call 2 picks the third call.
    // Returning 0 lets the run go on.
    if (search->calls++ != search->save_at_call) return 0;
    const std::size_t size = run_state_size(search->run);
    EXPECT_GT(size, 0u);
    search->saved.assign(size, 0);
    std::size_t written = 0;
    // A buffer one byte short has to be refused. The same buffer is then filled by the full-size
    // save, so the refusal must leave the run still savable.
    EXPECT_EQ(run_save(search->run, search->saved.data(), size - 1, &written), 0);
    EXPECT_EQ(run_save(search->run, search->saved.data(), size, &written), 1);
    EXPECT_EQ(written, size);
    // A nonzero return asks the engine to stop, so the course ends exactly at the saved boundary.
    return 1;
}

// Works for a new context and a restored one alike. The context and the search keep plain
// pointers, so the search and the run must outlive the evaluation.
void attach(SearchContext* context, Search* search, SearchRun* run) {
    context->cost_function = search_cost;
    context->cycle_hook = search_hook;
    context->hook_data = search;
    search->run = run;
}

engine_test::ContextPtr context_for(const Setting& s) {
    return engine_test::staggered_context(s.dimension, s.refinement_limit, s.subdomain_limit,
                                          s.target, s.precision, s.seed);
}

// Drives a started or resumed run to its end. The loop ends on a null batch, whether the limits,
// the target or the hook ended the run.
void evaluate_batches(SearchRun* run) {
    SearchContext* context = run->context;
    while (const double* points = run_next_batch(run)) {
        for (int k = 0; k < run->batch_size; ++k) {
            // Points lie one after another: in three dimensions point 1 starts at offset 3. The
            // whole batch needs its costs before run_take_costs is called.
            run->costs[k] = context->cost_function(context, points + k * context->dimension);
        }
        run_take_costs(run, run->costs);
    }
}

// Copies everything out of the context, so the course stays valid after the context is released.
void keep_result(const SearchContext& c, Course* course) {
    course->best_cost = c.best_cost;
    course->best_point.assign(c.best_point, c.best_point + c.dimension);
    course->history_costs.assign(c.history_costs, c.history_costs + HISTORY_LENGTH);
    // Without a restart point the vector stays empty, and an empty one is then expected from the
    // other run too.
    if (c.restart_best_point != nullptr) {
        course->restart_point.assign(c.restart_best_point, c.restart_best_point + c.dimension);
    }
    course->restart_cost = c.restart_best_cost;
    course->subdomain_counter = c.subdomain_counter;
    course->last_restart = c.last_restart;
    course->generator = c.generator.state;
}

// Costs are compared as bit patterns, so 0.0 and -0.0 count as different and no rounding
// difference is tolerated. The generator state is included because a difference there would alter
// later draws even when all results so far agree.
void expect_same_course(const Course& expected, const Course& actual) {
    engine_test::expect_same_doubles(expected.evaluated, actual.evaluated, "evaluations");
    EXPECT_EQ(expected.hook_cycles, actual.hook_cycles);
    engine_test::expect_same_doubles(expected.best_point, actual.best_point, "best point");
    engine_test::expect_same_doubles(expected.history_costs, actual.history_costs, "history");
    engine_test::expect_same_doubles(expected.restart_point, actual.restart_point, "restart");
    EXPECT_EQ(bits(expected.best_cost), bits(actual.best_cost));
    EXPECT_EQ(bits(expected.restart_cost), bits(actual.restart_cost));
    EXPECT_EQ(expected.subdomain_counter, actual.subdomain_counter);
    EXPECT_EQ(expected.last_restart, actual.last_restart);
    EXPECT_EQ(expected.generator, actual.generator);
}

// The run never stopped; its number of hook calls is its number of
// boundaries.
Course uninterrupted(const Setting& s) {
    // save_at_call keeps its default of -1, so the hook only logs cycles and never stops the run.
    Search search;
    engine_test::ContextPtr context = context_for(s);
    SearchRun run = {};
    attach(context.get(), &search, &run);
    run_start(&run, context.get());
    evaluate_batches(&run);
    run_end(&run);
    // Taken after run_end, as in resumed, so both courses describe an ended run.
    keep_result(*context, &search.course);
    return search.course;
}

// The run stopped at hook call `boundary` and saved there.
std::vector<unsigned char> saved_at(const Setting& s, int boundary, Course* before) {
    // keep_result is not called here, so the course handed back holds only the evaluations and
    // hook cycles up to the boundary. If the boundary is never reached, the returned bytes are
    // empty, which callers must check.
    Search search;
    search.save_at_call = boundary;
    engine_test::ContextPtr context = context_for(s);
    SearchRun run = {};
    attach(context.get(), &search, &run);
    run_start(&run, context.get());
    evaluate_batches(&run);
    EXPECT_EQ(run_state_size(&run), 0u) << "a run that has ended is at no boundary";
    run_end(&run);
    *before = search.course;
    return search.saved;
}

// The state restored, checked to save to the same bytes, and run on from
// the course before it.
Course resumed(const std::vector<unsigned char>& bytes, const Course& before) {
    SearchContext* context = nullptr;
    SearchRun run = {};
    int reason = -1;
    Search search;
    // New evaluations and hook cycles are appended to the earlier ones, so the joined course can
    // be compared directly with one that never stopped.
    search.course = before;
    // On a refusal there is no run to end, so the function leaves at once with the course as it
    // was before.
    if (run_restore(bytes.data(), bytes.size(), &context, &run, &reason) != 1) {
        ADD_FAILURE() << "refused with reason " << reason;
        return search.course;
    }
    EXPECT_EQ(reason, RUN_STATE_GOOD);
    // A restored run counts as standing at a boundary, so it has a size and can be saved before it
    // is resumed.
    std::vector<unsigned char> again(run_state_size(&run));
    EXPECT_EQ(run_save(&run, again.data(), again.size(), nullptr), 1);
    EXPECT_EQ(again, bytes) << "save, restore, save";
    // The cost function, hook and hook data must be attached between restoring and resuming,
    // because the run is driven through them from here on.
    attach(context, &search, &run);
    run_resume(&run);
    evaluate_batches(&run);
    run_end(&run);
    keep_result(*context, &search.course);
    // The caller owns a restored context, and no ContextPtr holds it here. It goes last, after
    // run_end and after the results are copied.
    context_release(context);
    return search.course;
}

TEST(RunState, ResumedAtEveryBoundaryIsTheRunNeverStopped) {
    for (const Setting& s : kSettings) {
        SCOPED_TRACE(s.name);
        const Course expected = uninterrupted(s);
        const int boundaries = static_cast<int>(expected.hook_cycles.size());
        // Without a boundary the loop below would pass having checked nothing.
        ASSERT_GT(boundaries, 0);
        // The last boundary is included. For "target at once" it is the only one, so the resumed
        // run must evaluate nothing more and still end with the same result.
        for (int b = 0; b < boundaries; ++b) {
            SCOPED_TRACE(b);
            Course before;
            const std::vector<unsigned char> bytes = saved_at(s, b, &before);
            ASSERT_FALSE(bytes.empty());
            expect_same_course(expected, resumed(bytes, before));
        }
    }
}

TEST(RunState, SettingsCoveredByTheTable) {
    // The table must reach what it claims: restarts, and the target.
    EXPECT_NE(uninterrupted(kSettings[1]).last_restart, 0);
    // The rows are picked by position, so reordering kSettings means changing these indexes as
    // well.
    EXPECT_NE(uninterrupted(kSettings[2]).last_restart, 0);
    EXPECT_LE(uninterrupted(kSettings[3]).best_cost, kSettings[3].target);
    EXPECT_EQ(uninterrupted(kSettings[4]).hook_cycles.size(), 1u);
}

// Only a run between cycles has a state to save.
TEST(RunState, NoStateAwayFromABoundary) {
    engine_test::ContextPtr context = context_for(kSettings[0]);
    Search search;
    SearchRun run = {};
    EXPECT_EQ(run_state_size(&run), 0u) << "not started";
    EXPECT_EQ(run_state_size(nullptr), 0u);
    attach(context.get(), &search, &run);
    run_start(&run, context.get());
    EXPECT_EQ(run_state_size(&run), 0u) << "inside the first cycle";
    // Zero-filled so that a refused save that still wrote the tag, whose first byte is 'T', would
    // show in room[0].
    unsigned char room[64] = {};
    EXPECT_EQ(run_save(&run, room, sizeof room, nullptr), 0);
    EXPECT_EQ(room[0], 0);
    // The run is ended with its first batch never fetched, before the context is released.
    run_end(&run);
}

// ---------------------------------------------------------------------------
// Refusals. The offsets follow the layout the engine writes: tag (8), version
// (4), dimension (4), restart point flag (4), then 14 int32 settings.

constexpr std::size_t VERSION_AT = 8;
constexpr std::size_t DIMENSION_AT = 12;
constexpr std::size_t SETTINGS_AT = 20;
// Each setting takes four bytes: setting 7 is at 20 + 28 = 48, and setting 14, one past the last,
// gives 76, where the doubles begin.
constexpr std::size_t setting_at(int j) { return SETTINGS_AT + 4 * j; }
constexpr std::size_t SCALARS_AT = setting_at(14);

// Writes the lowest byte first whatever the host's byte order: 0x7fffffff becomes ff ff ff 7f. The
// vector must already reach at + 4.
void put_u32(std::vector<unsigned char>& bytes, std::size_t at, uint32_t value) {
    for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<unsigned char>(value >> (8 * b));
}

void put_u64(std::vector<unsigned char>& bytes, std::size_t at, uint64_t value) {
    for (int b = 0; b < 8; ++b) bytes[at + b] = static_cast<unsigned char>(value >> (8 * b));
}

// A forged change: the checksum made right again, so that only the checks
// of the fields can refuse it.
void reseal(std::vector<unsigned char>& bytes) {
    // The hash xors in each byte and then multiplies, wrapping at 64 bits. Start value, multiplier
    // and order must match the engine's.
    uint64_t hash = 1469598103934665603ull;
    // Covers all but the last eight bytes, which hold the checksum itself. The vector must have at
    // least eight bytes.
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    put_u64(bytes, bytes.size() - 8, hash);
}

// A state of the three-variable run with restarts, saved after a restart.
std::vector<unsigned char> a_good_state(int n_expected = 3) {
    const Setting& s = kSettings[1];
    // The forged offsets are worked out for three variables, so a change to this row of the table
    // has to fail here.
    EXPECT_EQ(s.dimension, n_expected);
    const Course course = uninterrupted(s);
    Course before;
    // The last boundary but one, so a cycle is still to run: 14 hook calls give index 12, the call
    // after cycle 13.
    return saved_at(s, static_cast<int>(course.hook_cycles.size()) - 2, &before);
}

// For states that must be refused. The size is passed apart from the bytes, so a truncation can be
// tried without copying them.
int restore_reason(const std::vector<unsigned char>& bytes, std::size_t size) {
    SearchContext* context = nullptr;
    SearchRun run = {};
    // A marker value: a refusal must leave the caller's run untouched, so 77 has to survive the
    // call.
    run.batch_size = 77;
    int reason = -1;
    const int status = run_restore(bytes.data(), size, &context, &run, &reason);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(run.batch_size, 77) << "the run was written to";
    // Reached only when the bytes were wrongly accepted. It frees what was built, so that a
    // failing test does not leak as well.
    if (status == 1) {
        run_end(&run);
        context_release(context);
    }
    return reason;
}

TEST(RunState, EveryTruncationIsRefusedAsCorrupt) {
    const std::vector<unsigned char> bytes = a_good_state();
    // Starts at length 0 and stops one byte short of the whole. ASSERT ends the test at the first
    // failure instead of repeating it for every length.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        ASSERT_EQ(restore_reason(bytes, size), RUN_STATE_CORRUPT) << "length " << size;
    }
    std::vector<unsigned char> longer = bytes;
    // One byte too many is refused too, so the length must match exactly.
    longer.push_back(0);
    EXPECT_EQ(restore_reason(longer, longer.size()), RUN_STATE_CORRUPT);
    SearchContext* context = nullptr;
    SearchRun run = {};
    int reason = -1;
    EXPECT_EQ(run_restore(nullptr, 100, &context, &run, &reason), 0);
    EXPECT_EQ(reason, RUN_STATE_CORRUPT);
}

TEST(RunState, EveryFlippedByteIsRefusedAsCorrupt) {
    const std::vector<unsigned char> bytes = a_good_state();
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // Lowest bit, highest bit and all bits. The checksum is left stale, so even a flip that
        // raises the version number must be reported as corrupt, not as newer.
        for (unsigned char mask : {0x01, 0x80, 0xff}) {
            std::vector<unsigned char> flipped = bytes;
            flipped[at] ^= mask;
            ASSERT_EQ(restore_reason(flipped, flipped.size()), RUN_STATE_CORRUPT)
                << "byte " << at << " mask " << int(mask);
        }
    }
}

TEST(RunState, NewerFormatIsRefusedAsNewer) {
    std::vector<unsigned char> bytes = a_good_state();
    for (uint32_t version : {RUN_STATE_VERSION + 1, 0xffffffffu}) {
        put_u32(bytes, VERSION_AT, version);
        // The checksum has to be right for the version to be judged at all, so it is made anew
        // after each change.
        reseal(bytes);
        EXPECT_EQ(restore_reason(bytes, bytes.size()), RUN_STATE_NEWER) << version;
    }
    put_u32(bytes, VERSION_AT, 0);
    reseal(bytes);
    EXPECT_EQ(restore_reason(bytes, bytes.size()), RUN_STATE_CORRUPT) << "version 0";
}

// Forged fields with a good checksum: each breaks something the search needs.
TEST(RunState, ForgedFieldsAreRefused) {
    const std::vector<unsigned char> good = a_good_state();
    // Must equal the dimension of the state from a_good_state, as every offset below depends on
    // it.
    const std::size_t n = 3;
    // With n = 3 this is 76 + 32 = 108. Three blocks of n doubles follow, so the history costs
    // start at 108 + 72 = 180.
    const std::size_t points_at = SCALARS_AT + 8 * 4;  // initial bounds, best point
    const std::size_t history_costs_at = points_at + 8 * 3 * n;
    // Past the history costs come HISTORY_LENGTH points and one more for the restart best, each of
    // n doubles.
    const std::size_t axes_at = history_costs_at + 8 * HISTORY_LENGTH + 8 * (HISTORY_LENGTH + 1) * n;
    // An axis opens with its int32 interval count and three doubles. Only the first axis is
    // forged.
    const std::size_t edges_at = axes_at + 4 + 8 * 3;
    const std::size_t probabilities_at = edges_at + 8 * AXIS_INTERVALS;
    const uint64_t nan = 0x7ff8000000000000ull;
    const uint64_t infinity = 0x7ff0000000000000ull;
    const uint64_t minus_one = 0xbff0000000000000ull;
    struct Forgery {
        const char* name;
        std::size_t at;
        int width;  // 4 or 8
        uint64_t value;
    };
    // Each row breaks one field. The 4-byte values are read as signed, so 0xffffffff stands for
    // -1; the 8-byte ones are the bit patterns of doubles.
    const Forgery forgeries[] = {
        {"wrong tag", 0, 4, 0x58585858u},
        {"dimension 0", DIMENSION_AT, 4, 0},
        {"dimension 2 (length of 3)", DIMENSION_AT, 4, 2},
        {"dimension negative", DIMENSION_AT, 4, 0x80000000u},
        {"dimension huge", DIMENSION_AT, 4, 0x7fffffffu},
        {"restart flag 2", DIMENSION_AT + 4, 4, 2},
        {"has_best 2", setting_at(6), 4, 2},
        {"keep_restart_best 7", setting_at(12), 4, 7},
        {"huge batch", setting_at(0), 4, 0x7fffffffu},
        {"no draws per reinforcement cycle", setting_at(0), 4, 0},
        {"no reinforcement cycles per refinement", setting_at(1), 4, 0},
        {"subdomain counter negative", setting_at(7), 4, 0xffffffffu},
        {"subdomain counter past limit", setting_at(7), 4, 15},
        {"restart at the current cycle", setting_at(11), 4, 14},
        {"restart negative", setting_at(11), 4, 0xfffffff0u},
        {"refinement counter negative", setting_at(8), 4, 0xffffffffu},
        {"initial bound NaN", points_at, 8, nan},
        {"best point infinite", points_at + 8 * 2 * n, 8, infinity},
        {"history point NaN", history_costs_at + 8 * HISTORY_LENGTH, 8, nan},
        {"interval count 19", axes_at, 4, 19},
        {"interval count 21", axes_at, 4, 21},
        {"axis lower infinite", axes_at + 4, 8, infinity},
        {"edge NaN", edges_at + 8 * 5, 8, nan},
        {"probability negative", probabilities_at + 8, 8, minus_one},
        {"probability NaN", probabilities_at + 8 * 19, 8, nan},
        {"cumulative infinite", probabilities_at + 8 * AXIS_INTERVALS + 8 * 3, 8, infinity},
    };
    for (const Forgery& f : forgeries) {
        SCOPED_TRACE(f.name);
        // A fresh copy each time, so a refusal can only come from this one forgery.
        std::vector<unsigned char> bytes = good;
        if (f.width == 4) {
            put_u32(bytes, f.at, static_cast<uint32_t>(f.value));
        } else {
            put_u64(bytes, f.at, f.value);
        }
        reseal(bytes);
        EXPECT_EQ(restore_reason(bytes, bytes.size()), RUN_STATE_CORRUPT);
    }
    // And the unforged state passes, resealed or not.
    std::vector<unsigned char> resealed = good;
    // Resealing an untouched state must give the same bytes. This shows that reseal computes the
    // engine's checksum; otherwise every forgery above would be refused for its checksum and the
    // field checks would go untested.
    reseal(resealed);
    EXPECT_EQ(resealed, good);
}

// The layout above is the one written (a run keeps its restart best's point
// whether or not it has restarted).
TEST(RunState, LengthFollowsTheDimension) {
    for (const Setting& s : {kSettings[0], kSettings[2]}) {
        Course before;
        const std::vector<unsigned char> bytes = saved_at(s, 0, &before);
        const std::size_t n = static_cast<std::size_t>(s.dimension);
        // Each axis takes a 4-byte count and 63 doubles: 3 plus three arrays of 20. With a history
        // length of 5, two dimensions give 76 + 32 + 144 + 40 + 1016 + 8 = 1316 bytes, and each
        // further dimension adds 580.
        const std::size_t expected = SCALARS_AT + 8 * 4 + 8 * (3 + HISTORY_LENGTH + 1) * n +
                                     8 * HISTORY_LENGTH + (4 + 8 * 63) * n + 8;
        EXPECT_EQ(bytes.size(), expected) << s.name;
        // Eight bytes are compared, so the zero that ends the string is part of the tag.
        EXPECT_EQ(std::memcmp(bytes.data(), "TVMXRUN", 8), 0);
    }
}

}  // namespace
