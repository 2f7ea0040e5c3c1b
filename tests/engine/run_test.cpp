// Subdomain cycles and the whole run: counts, target stop, history filing,
// narrowing versus continuation, restarts and the final choice.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine_test_support.h"
#include "search.h"

using engine_test::bits;
using engine_test::ContextPtr;
using engine_test::make_context;
using engine_test::recording;
using engine_test::recording_cost;
using engine_test::start_recording;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

double constant_cost(int, const double*, int) { return 2.0; }
double increasing_cost(int call, const double*, int) { return call + 1; }
// Smooth, with a single basin off the centre of the box.
double bowl_cost(int, const double* p, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += (p[i] - 0.3 * (i + 1)) * (p[i] - 0.3 * (i + 1));
    return s;
}

TEST(RunSearch, EvaluationCountsAndTargetStop) {
    struct Case {
        const char* name;
        int refinement_limit, subdomain_limit;
        double target;
        int evaluations;
        int subdomain_counter;
    } cases[] = {
        {"limits multiply", 10, 3, -1e300, 60, 3},
        {"one subdomain", 4, 1, -1e300, 8, 1},
        // The first batch reaches the target; the cycle's best is filed and
        // the loop ends without the counter moving on.
        {"target after the first batch", 10, 5, 1e300, 2, 0},
        {"no subdomains", 10, 0, -1e300, 0, 0},
        {"negative subdomain limit", 10, -2, -1e300, 0, 0},
        {"no refinement cycles", 0, 4, -1e300, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = make_context({{-1.0, 2.0}, {0.0, 3.0}}, c.refinement_limit,
                                    c.subdomain_limit, c.target);
        context->cost_function = recording_cost;
        context->seed = 4;
        start_recording(bowl_cost);
        run_search(context.get());
        EXPECT_EQ(recording.calls, c.evaluations);
        EXPECT_EQ(context->subdomain_counter, c.subdomain_counter);
    }
}

// Nothing evaluated: the zero-filled history is the result.
TEST(RunSearch, NothingEvaluatedGivesZeroCostAtZeroPoint) {
    for (auto limits : {std::pair<int, int>{5, 0}, std::pair<int, int>{0, 3}}) {
        auto context = make_context({{1.0, 2.0}, {3.0, 4.0}}, limits.first, limits.second);
        context->cost_function = recording_cost;
        start_recording(increasing_cost);
        EXPECT_EQ(run_search(context.get()), 0.0);
        EXPECT_EQ(context->best_cost, 0.0);
        EXPECT_EQ(context->best_point[0], 0.0);
        EXPECT_EQ(context->best_point[1], 0.0);
        EXPECT_EQ(recording.calls, 0);
    }
}

TEST(RunSearch, SeedsTheGeneratorFromTheContext) {
    auto context = make_context({{-3.0, 3.0}}, 2, 2);
    context->cost_function = recording_cost;
    context->seed = -1;
    start_recording(bowl_cost);
    random_seed(12345);  // whatever state the process left behind
    run_search(context.get());
    auto fresh = make_context({{-3.0, 3.0}});
    EXPECT_EQ(bits(recording.points[0][0]), bits(axis_sample(fresh->axes[0], 35 / 32767.0)));
}

// Without restarts the result is the first evaluated point of lowest cost.
TEST(RunSearch, ResultIsFirstLowestEvaluationWithoutRestarts) {
    struct Case {
        int dimension, refinement_limit, subdomain_limit, seed;
    } cases[] = {{1, 5, 1, 0}, {1, 3, 8, 1}, {2, 4, 6, -1}, {3, 2, 7, 77}, {4, 6, 4, 2024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        ContextPtr context(context_create(c.dimension, c.refinement_limit, c.subdomain_limit, -1.0));
        for (int i = 0; i < c.dimension; ++i) context->axes[i] = axis_create(-1.0 - i, 2.0 + i);
        context->cost_function = recording_cost;
        context->seed = c.seed;
        start_recording(bowl_cost);
        const double result = run_search(context.get());
        ASSERT_EQ(context->last_restart, 0);
        const auto lowest = std::min_element(recording.costs.begin(), recording.costs.end());
        const size_t at = static_cast<size_t>(lowest - recording.costs.begin());
        EXPECT_EQ(bits(result), bits(*lowest));
        EXPECT_EQ(bits(context->best_cost), bits(*lowest));
        for (int i = 0; i < c.dimension; ++i)
            EXPECT_EQ(bits(context->best_point[i]), bits(recording.points[at][i])) << "axis " << i;
    }
}

// Subdomain bests chosen by hand: cost `per_subdomain[s]` throughout
// subdomain s, one refinement cycle (two evaluations) per subdomain.
std::vector<double> per_subdomain;
double per_subdomain_cost(int call, const double*, int) { return per_subdomain[call / 2]; }

struct FilingCase {
    const char* name;
    std::vector<double> per_subdomain;
    std::vector<double> history_costs;    // the entries in use, in order
    std::vector<int> history_sources;     // subdomain whose first draw each entry holds
};

TEST(RunHistory, FilingKeepsEntriesOrderedTiesAfter) {
    const FilingCase cases[] = {
        // Subdomain 1 continues subdomain 0's phase, so its best is still
        // subdomain 0's point; equal costs go after; once five entries are in
        // use the last one is dropped by an insertion in front of it.
        {"ties and a full history", {5, 7, 3, 5, 9, 1, 4}, {1, 3, 4, 5, 5}, {5, 2, 6, 0, 0}},
        // A result not lower than entries 0 to 3 overwrites entry 4 even
        // when entry 4 is lower.
        {"overwrite of the last entry", {5, 7, 3, 5, 9, 1, 4, 8}, {1, 3, 4, 5, 8}, {5, 2, 6, 0, 7}},
        {"all equal", {2, 2, 2, 2}, {2, 2, 2, 2}, {0, 0, 2, 3}},
        // A NaN result compares as lower than everything, and everything
        // compares as lower than a NaN entry.
        {"NaN result", {5, 7, kNaN, 2, 6}, {2, 6, kNaN, 5, 5}, {3, 4, 2, 0, 0}},
    };
    for (const FilingCase& c : cases) {
        SCOPED_TRACE(c.name);
        per_subdomain = c.per_subdomain;
        const int limit = static_cast<int>(c.per_subdomain.size());
        auto context = make_context({{0.0, 1.0}, {-1.0, 1.0}}, 1, limit);
        context->cost_function = recording_cost;
        context->seed = 9;
        start_recording(per_subdomain_cost);
        run_search(context.get());
        ASSERT_EQ(recording.calls, 2 * limit);
        ASSERT_EQ(context->last_restart, 0);
        for (size_t j = 0; j < c.history_costs.size(); ++j) {
            EXPECT_EQ(bits(context->history_costs[j]), bits(c.history_costs[j])) << "entry " << j;
            const std::vector<double>& source = recording.points[2 * c.history_sources[j]];
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(bits(context->history_points[2 * j + i]), bits(source[i]))
                    << "entry " << j << " axis " << i;
        }
        EXPECT_EQ(bits(context->best_cost), bits(c.history_costs[0]));
        EXPECT_EQ(context->best_point[0], context->history_points[0]);
        EXPECT_EQ(context->best_point[1], context->history_points[1]);
    }
}

// After the first cycle of a stretch and after the last allowed cycle the
// axes are left as they are; in between they are narrowed.
TEST(RunNarrowing, FirstAndLastCyclesAreNotFollowedByNarrowing) {
    struct Case {
        int subdomain_limit;
        bool narrowed;
    } cases[] = {{1, false}, {2, false}, {3, true}, {5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subdomain_limit);
        auto context = make_context({{0.0, 4.0}}, 2, c.subdomain_limit);
        context->cost_function = recording_cost;
        context->seed = 21;
        start_recording(constant_cost);
        run_search(context.get());
        const Axis* axis = context->axes[0];
        const bool narrowed = axis->lower != 0.0 || axis->upper != 4.0;
        EXPECT_EQ(narrowed, c.narrowed);
        // Constant cost: the very first draw stays the result either way.
        EXPECT_EQ(context->best_point[0], recording.points[0][0]);
        EXPECT_EQ(context->best_cost, 2.0);
    }
}

// Axes whose precision exceeds their range converge at once, so every
// cycle with k > 0 restarts: subdomains 0 1 | 2 3 | 4 5 with restarts
// recorded after subdomains 1, 3 and 5 (the last cycle too, since k = 1
// there is below subdomain_limit - 1).
ContextPtr restarting_run(double (*rule)(int, const double*, int)) {
    auto context = make_context({{-2.0, 3.0}, {1.0, 1.5}}, 1, 6);
    for (int i = 0; i < 2; ++i) context->axes[i]->precision = 10.0;
    context->cost_function = recording_cost;
    context->seed = 13;
    start_recording(rule);
    run_search(context.get());
    return context;
}

TEST(RunRestart, RestartBestWinsWhenStrictlyLower) {
    // Rising costs: the first stretch holds the lowest cost 1 (call 0); the
    // last stretch's best is 9 (call 8).
    auto context = restarting_run(increasing_cost);
    ASSERT_EQ(recording.calls, 12);
    EXPECT_EQ(context->last_restart, 5);
    ASSERT_NE(context->restart_best_point, nullptr);
    EXPECT_EQ(context->restart_best_cost, 1.0);
    EXPECT_EQ(context->history_costs[0], 9.0);
    EXPECT_EQ(context->best_cost, 1.0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(bits(context->restart_best_point[i]), bits(recording.points[0][i]));
        EXPECT_EQ(bits(context->best_point[i]), bits(recording.points[0][i]));
        EXPECT_EQ(bits(context->history_points[i]), bits(recording.points[8][i]));
    }
    // The last restart left fresh axes over the initial bounds.
    EXPECT_EQ(context->axes[0]->lower, -2.0);
    EXPECT_EQ(context->axes[0]->upper, 3.0);
    EXPECT_EQ(context->axes[1]->lower, 1.0);
    EXPECT_EQ(context->axes[1]->upper, 1.5);
    EXPECT_EQ(context->axes[0]->precision, 10.0);
    EXPECT_EQ(context->axes[0]->probabilities[7], 0.05);
}

TEST(RunRestart, EqualRestartBestKeepsTheHistoryEntry) {
    // Equal costs everywhere: each stretch's best is its first draw, and the
    // kept restart record (call 0) does not displace the last stretch's
    // (call 8).
    auto context = restarting_run(constant_cost);
    ASSERT_EQ(recording.calls, 12);
    EXPECT_EQ(context->last_restart, 5);
    EXPECT_EQ(context->best_cost, 2.0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(bits(context->restart_best_point[i]), bits(recording.points[0][i]));
        EXPECT_EQ(bits(context->best_point[i]), bits(recording.points[8][i]));
    }
}

double late_best_cost(int call, const double*, int) { return call < 8 ? 5.0 : 1.0; }

TEST(RunRestart, LowerLastStretchBeatsTheRestartRecord) {
    auto context = restarting_run(late_best_cost);
    EXPECT_EQ(context->best_cost, 1.0);
    EXPECT_EQ(context->restart_best_cost, 1.0);  // recorded after subdomain 5
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(bits(context->best_point[i]), bits(recording.points[8][i]));
}

TEST(RunSearch, RepeatsExactlyForTheSameSeed) {
    std::vector<std::vector<double>> first_points;
    double first_cost = 0.0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto context = make_context({{-1.0, 2.0}, {0.0, 3.0}}, 5, 6);
        context->cost_function = recording_cost;
        context->seed = 31;
        start_recording(bowl_cost);
        const double cost = run_search(context.get());
        if (attempt == 0) {
            first_points = recording.points;
            first_cost = cost;
        } else {
            EXPECT_EQ(recording.points, first_points);
            EXPECT_EQ(bits(cost), bits(first_cost));
        }
    }
}

double throwing_cost(int call, const double*, int) {
    if (call == 7) throw std::runtime_error("cost failed");
    return call;
}

TEST(RunSearch, ExceptionFromCostFunctionLeavesContextReleasable) {
    SearchContext* context = context_create(2, 2, 5, -1e300);
    context->axes[0] = axis_create(0.0, 1.0);
    context->axes[1] = axis_create(0.0, 1.0);
    context->cost_function = recording_cost;
    start_recording(throwing_cost);
    EXPECT_THROW(run_search(context), std::runtime_error);
    EXPECT_EQ(context_release(context), 1);
}


// The cycle hook: the engine's only way out of a run before its last cycle.

// Everything a run leaves behind, for bit-for-bit comparison of two runs.
struct RunImage {
    double result = 0;
    std::vector<std::vector<double>> points;
    std::vector<double> costs;
    std::vector<double> best_point;
    std::vector<double> history_costs;
    std::vector<double> history_points;
    int subdomain_counter = 0;
    int last_restart = 0;
    double restart_best_cost = 0;
    std::vector<double> restart_best_point;
};

void expect_same_run(const RunImage& expected, const RunImage& actual) {
    EXPECT_EQ(bits(expected.result), bits(actual.result));
    ASSERT_EQ(expected.points.size(), actual.points.size());
    for (size_t j = 0; j < expected.points.size(); ++j) {
        SCOPED_TRACE("evaluation " + std::to_string(j));
        engine_test::expect_same_doubles(expected.points[j], actual.points[j], "point");
    }
    engine_test::expect_same_doubles(expected.costs, actual.costs, "costs");
    engine_test::expect_same_doubles(expected.best_point, actual.best_point, "best point");
    engine_test::expect_same_doubles(expected.history_costs, actual.history_costs, "history");
    engine_test::expect_same_doubles(expected.history_points, actual.history_points,
                                     "history points");
    EXPECT_EQ(expected.subdomain_counter, actual.subdomain_counter);
    EXPECT_EQ(expected.last_restart, actual.last_restart);
    EXPECT_EQ(bits(expected.restart_best_cost), bits(actual.restart_best_cost));
    engine_test::expect_same_doubles(expected.restart_best_point, actual.restart_best_point,
                                     "restart best point");
}

struct HookSetting {
    const char* name;
    int dimension, refinement_limit, subdomain_limit, seed;
    double precision, target;
    double (*rule)(int, const double*, int);
    bool restarts;
};

// Without restarts, with restarts whose kept best wins (coarse precision and
// rising costs), with a target reached part-way and at the first batch, and
// with cycles that evaluate nothing.
const HookSetting kHookSettings[] = {
    {"plain", 2, 5, 6, 31, 1e-8, -1e300, bowl_cost, false},
    {"restarts", 2, 1, 9, 13, 10.0, -1e300, increasing_cost, true},
    {"restarts on the bowl", 3, 4, 12, -7, 1.0, -1e300, bowl_cost, true},
    {"target part-way", 2, 6, 20, 3, 1e-8, 0.05, bowl_cost, false},
    {"target at once", 1, 4, 5, 8, 1e-8, 1e300, bowl_cost, false},
    {"no refinement cycles", 2, 0, 3, 1, 1e-8, -1e300, bowl_cost, false},
};

// The hook's own state, reached through hook_data.
struct HookLog {
    std::vector<int> cycles;
    std::vector<int> evaluations;  // evaluations made when each call came
    int stop_at = 0;               // 0: never asks to stop
    int stop_value = 1;            // what it returns at stop_at
    double best_at_stop = 0;
    std::vector<double> point_at_stop;
};

int logging_hook(SearchContext* context, int cycles_completed) {
    auto* log = static_cast<HookLog*>(context->hook_data);
    log->cycles.push_back(cycles_completed);
    log->evaluations.push_back(recording.calls);
    if (cycles_completed != log->stop_at) return 0;
    const double* point = nullptr;
    log->best_at_stop = run_best_so_far(context, &point);
    log->point_at_stop.assign(point, point + context->dimension);
    return log->stop_value;
}

RunImage run_with(const HookSetting& s, CycleHook hook, HookLog* log) {
    ContextPtr context = engine_test::staggered_context(s.dimension, s.refinement_limit,
                                                        s.subdomain_limit, s.target, s.precision,
                                                        s.seed);
    context->cost_function = recording_cost;
    context->cycle_hook = hook;
    context->hook_data = log;
    start_recording(s.rule);
    RunImage image;
    image.result = run_search(context.get());
    const int n = s.dimension;
    image.points = recording.points;
    image.costs = recording.costs;
    image.best_point.assign(context->best_point, context->best_point + n);
    image.history_costs.assign(context->history_costs, context->history_costs + HISTORY_LENGTH);
    image.history_points.assign(context->history_points,
                                context->history_points + HISTORY_LENGTH * n);
    image.subdomain_counter = context->subdomain_counter;
    image.last_restart = context->last_restart;
    if (context->last_restart != 0) {
        image.restart_best_cost = context->restart_best_cost;
        image.restart_best_point.assign(context->restart_best_point,
                                        context->restart_best_point + n);
    }
    EXPECT_EQ(context->hook_data, log) << "the engine touched hook_data";
    return image;
}

TEST(RunCycleHook, HookThatNeverStopsChangesNothing) {
    for (const HookSetting& s : kHookSettings) {
        SCOPED_TRACE(s.name);
        const RunImage plain = run_with(s, nullptr, nullptr);
        HookLog log;
        const RunImage hooked = run_with(s, logging_hook, &log);
        expect_same_run(plain, hooked);
    }
}

TEST(RunCycleHook, CalledOncePerCompletedCycleAndForTheTargetCycle) {
    for (const HookSetting& s : kHookSettings) {
        SCOPED_TRACE(s.name);
        HookLog log;
        const RunImage run = run_with(s, logging_hook, &log);
        const bool reached = s.target >= run.result;
        // A run that reaches the target ends in the cycle with counter
        // subdomain_counter, without moving it on.
        const int cycles = reached ? run.subdomain_counter + 1 : s.subdomain_limit;
        ASSERT_EQ(static_cast<int>(log.cycles.size()), cycles);
        for (int j = 0; j < cycles; ++j) {
            EXPECT_EQ(log.cycles[j], j + 1);
            // Every evaluation of a cycle is made before its hook call.
            if (!reached || j + 1 < cycles) {
                EXPECT_EQ(log.evaluations[j], 2 * s.refinement_limit * (j + 1)) << "call " << j;
            }
        }
        if (reached) {
            EXPECT_EQ(log.evaluations.back(), static_cast<int>(run.points.size()));
        }
        // The table covers what it claims to.
        EXPECT_EQ(run.last_restart != 0, s.restarts);
        EXPECT_EQ(reached, s.target > -1e300);
    }
    // No cycles, no calls.
    HookSetting none = kHookSettings[0];
    none.subdomain_limit = 0;
    HookLog log;
    run_with(none, logging_hook, &log);
    EXPECT_TRUE(log.cycles.empty());
}

TEST(RunCycleHook, StopAtTheTargetCycleChangesNothing) {
    for (const HookSetting& s : kHookSettings) {
        if (!(s.target > -1e300)) continue;
        SCOPED_TRACE(s.name);
        HookLog probe;
        const RunImage plain = run_with(s, logging_hook, &probe);
        HookLog log;
        log.stop_at = static_cast<int>(probe.cycles.size());
        const RunImage stopped = run_with(s, logging_hook, &log);
        expect_same_run(plain, stopped);
    }
}

TEST(RunCycleHook, StopAtCycleKGivesTheBestSoFar) {
    for (const HookSetting& s : kHookSettings) {
        if (s.target > -1e300) continue;
        const RunImage full = run_with(s, nullptr, nullptr);
        for (int k = 1; k < s.subdomain_limit; ++k) {
            for (int stop_value : {1, -1}) {
                SCOPED_TRACE(std::string(s.name) + ", stop after cycle " + std::to_string(k) +
                             " with " + std::to_string(stop_value));
                HookLog log;
                log.stop_at = k;
                log.stop_value = stop_value;
                const RunImage stopped = run_with(s, logging_hook, &log);
                ASSERT_EQ(static_cast<int>(log.cycles.size()), k) << "called after the stop";
                EXPECT_EQ(bits(stopped.result), bits(log.best_at_stop));
                engine_test::expect_same_doubles(log.point_at_stop, stopped.best_point, "point");
                // The stopped run is the full run cut short.
                const size_t made = static_cast<size_t>(2 * s.refinement_limit * k);
                ASSERT_EQ(stopped.points.size(), made);
                for (size_t j = 0; j < made; ++j) {
                    ASSERT_EQ(stopped.points[j], full.points[j]) << "evaluation " << j;
                }
                EXPECT_EQ(stopped.subdomain_counter, k);
            }
        }
    }
}

// With rising costs and restarts after subdomains 1, 3, 5 and 7, a stop
// after cycle 3 must return the kept best of the first stretch, a stop after
// cycle 2 the history's own (equal) entry.
TEST(RunCycleHook, StopAfterARestartReturnsTheKeptBest) {
    const HookSetting& s = kHookSettings[1];
    for (int k : {2, 3, 5}) {
        SCOPED_TRACE("stop after cycle " + std::to_string(k));
        HookLog log;
        log.stop_at = k;
        const RunImage stopped = run_with(s, logging_hook, &log);
        ASSERT_NE(stopped.last_restart, 0);
        EXPECT_EQ(stopped.result, 1.0);
        const std::vector<double>& first = recording.points[0];
        engine_test::expect_same_doubles(first, stopped.best_point, "point");
        if (k == 2) {
            EXPECT_EQ(stopped.history_costs[0], 1.0);
        } else {
            EXPECT_GT(stopped.history_costs[0], 1.0) << "the history's best was not overtaken";
        }
    }
}

// The hook may run a whole search of its own, as a host function started
// from it would, provided it restores the generator.
int nested_search_hook(SearchContext* context, int) {
    const uint32_t saved = random_state();
    ContextPtr inner = make_context({{0.0, 1.0}}, 3, 2);
    inner->cost_function = [](SearchContext*, const double* p) { return p[0]; };
    inner->seed = 99;
    run_search(inner.get());
    random_restore(saved);
    static_cast<HookLog*>(context->hook_data)->cycles.push_back(0);
    return 0;
}

TEST(RunCycleHook, SearchInsideTheHookWithRestoredGeneratorChangesNothing) {
    for (const HookSetting& s : kHookSettings) {
        SCOPED_TRACE(s.name);
        const RunImage plain = run_with(s, nullptr, nullptr);
        HookLog log;
        const RunImage hooked = run_with(s, nested_search_hook, &log);
        expect_same_run(plain, hooked);
    }
}

TEST(RandomState, RestoreResumesTheSequence) {
    for (int32_t seed : {0, 1, -1, 2147483647, -2147483647 - 1}) {
        SCOPED_TRACE(seed);
        random_seed(seed);
        for (int i = 0; i < 17; ++i) random_next();
        const uint32_t saved = random_state();
        std::vector<int> first;
        for (int i = 0; i < 50; ++i) first.push_back(random_next());
        const double unit = random_unit();
        random_seed(seed ^ 12345);  // whatever another search does in between
        random_next();
        EXPECT_EQ(random_restore(saved), 1);
        EXPECT_EQ(random_state(), saved);
        std::vector<int> again;
        for (int i = 0; i < 50; ++i) again.push_back(random_next());
        EXPECT_EQ(first, again);
        EXPECT_EQ(bits(random_unit()), bits(unit));
    }
}

TEST(RandomState, RestoredStateIsTheSeededState) {
    // Restoring the state a seed gives is the same as seeding.
    random_seed(424242);
    const uint32_t seeded = random_state();
    const int expected = random_next();
    random_seed(7);
    random_restore(seeded);
    EXPECT_EQ(random_next(), expected);
}

}  // namespace
