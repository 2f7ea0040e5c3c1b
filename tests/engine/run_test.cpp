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

}  // namespace
