// Narrowing and restart between subdomain cycles.
#include <cmath>
#include <limits>
#include <vector>

#include "engine_test_support.h"
#include "search.h"

using engine_test::bits;
using engine_test::ContextPtr;
using engine_test::make_context;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

void expect_fresh_axis(const Axis* axis, double lower, double upper, double precision) {
    EXPECT_EQ(bits(axis->lower), bits(lower));
    EXPECT_EQ(bits(axis->upper), bits(upper));
    EXPECT_EQ(bits(axis->precision), bits(precision));
    EXPECT_EQ(axis->state, 1);
    const double width = (upper - lower) / 20;
    for (int j = 0; j < AXIS_INTERVALS; ++j) {
        EXPECT_EQ(bits(axis->edges[j]), bits(lower + j * width)) << "edge " << j;
        EXPECT_EQ(axis->probabilities[j], 1.0 / 20) << "probability " << j;
    }
}

TEST(NarrowConverged, EveryAxisMustBeWithinItsPrecision) {
    struct Case {
        std::vector<std::pair<double, double>> ranges;  // (range, precision) per axis
        int converged;
    } cases[] = {
        {{{0.5, 0.5}}, 1},                 // range equal to precision counts
        {{{0.5, 0.4999}}, 0},              //
        {{{0.0, 0.0}}, 1},                 // degenerate axis, zero precision
        {{{0.0, -1.0}}, 0},                // negative precision never converges
        {{{0.1, 1.0}, {2.0, 1.0}}, 0},     // one wide axis is enough to fail
        {{{2.0, 1.0}, {0.1, 1.0}}, 0},     //
        {{{0.1, 1.0}, {0.9, 1.0}}, 1},     //
    };
    for (const Case& c : cases) {
        ContextPtr context(context_create(static_cast<int>(c.ranges.size()), 1, 1, 0.0));
        for (size_t i = 0; i < c.ranges.size(); ++i) {
            context->axes[i] = axis_create(3.0, 3.0 + c.ranges[i].first);
            context->axes[i]->precision = c.ranges[i].second;
        }
        EXPECT_EQ(axes_converged(context.get()), c.converged)
            << "first range " << c.ranges[0].first;
    }
}

TEST(NarrowReset, RebuildsAxesOnInitialBoundsKeepingPrecision) {
    auto context = make_context({{0.2, 0.3}, {-1.0, 1.0}});
    context->axes[0]->precision = 0.5;
    context->axes[1]->precision = 0.25;
    context->best_point[1] = 0.5;
    reinforce_probabilities(context.get());
    context->has_best = 1;
    const double lower[2] = {0.0, -4.0}, upper[2] = {1.0, 4.0};
    ASSERT_EQ(reset_axes(context.get(), lower, upper), 1);
    expect_fresh_axis(context->axes[0], 0.0, 1.0, 0.5);
    expect_fresh_axis(context->axes[1], -4.0, 4.0, 0.25);
    EXPECT_EQ(context->has_best, 0);
}

// The first record always takes the cost; later ones only a strictly lower
// cost, or when either cost is NaN. last_restart follows subdomain_counter.
TEST(NarrowRestartRecord, FirstAlwaysThenStrictlyLowerOrNaN) {
    struct Step {
        int subdomain;
        double cost;
        double point;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        double cost;
        double point;
    } cases[] = {
        {"first records a cost above the zero default", {{3, 5.0, 1.0}}, 5.0, 1.0},
        {"higher later cost ignored", {{3, 5.0, 1.0}, {5, 6.0, 2.0}}, 5.0, 1.0},
        {"equal later cost keeps earlier point", {{3, 5.0, 1.0}, {5, 5.0, 2.0}}, 5.0, 1.0},
        {"lower later cost replaces", {{3, 5.0, 1.0}, {5, 4.0, 2.0}}, 4.0, 2.0},
        {"NaN later cost replaces", {{3, 5.0, 1.0}, {5, kNaN, 2.0}}, kNaN, 2.0},
        {"anything replaces a stored NaN", {{3, kNaN, 1.0}, {5, 9.0, 2.0}}, 9.0, 2.0},
    };
    for (const Case& c : cases) {
        auto context = make_context({{0.0, 1.0}, {0.0, 1.0}});
        context->restart_best_point = static_cast<double*>(calloc(2, sizeof(double)));
        for (const Step& s : c.steps) {
            context->subdomain_counter = s.subdomain;
            const double point[2] = {s.point, -s.point};
            EXPECT_EQ(record_restart_best(context.get(), point, s.cost), 1) << c.name;
            EXPECT_EQ(context->last_restart, s.subdomain) << c.name;
        }
        EXPECT_EQ(bits(context->restart_best_cost), bits(c.cost)) << c.name;
        EXPECT_EQ(context->restart_best_point[0], c.point) << c.name;
        EXPECT_EQ(context->restart_best_point[1], -c.point) << c.name;
    }
}

TEST(NarrowRestartRecord, CopiesThePoint) {
    auto context = make_context({{0.0, 1.0}});
    context->restart_best_point = static_cast<double*>(calloc(1, sizeof(double)));
    context->subdomain_counter = 2;
    double point[1] = {0.75};
    record_restart_best(context.get(), point, 1.0);
    point[0] = 0.0;
    EXPECT_EQ(context->restart_best_point[0], 0.75);
}

// History of N = 2 variables; variable 1 is the one under test, variable 0
// holds decoys so an offset mistake shows.
struct Trend {
    double costs[5];
    double points[5];
};

std::vector<double> interleave(const double (&values)[5]) {
    std::vector<double> out;
    for (double v : values) {
        out.push_back(-1000.0 - v);
        out.push_back(v);
    }
    return out;
}

TEST(NarrowTrend, CostWeightedMeanFromTheSixthCycle) {
    const Trend equal{{2.0, 2.0, 2.0, 2.0, 2.0}, {1.0, 2.0, 3.0, 4.0, 10.0}};
    const Trend graded{{1.0, 2.0, 3.0, 4.0, 5.0}, {10.0, 20.0, 30.0, 40.0, 50.0}};
    const Trend with_nan{{1.0, kNaN, 3.0, 4.0, 5.0}, {1.0, 2.0, 3.0, 4.0, 10.0}};
    struct Case {
        const char* name;
        const Trend* history;
        int k;
        double expected;
    } cases[] = {
        {"k below 5", &graded, 4, 0.0},
        {"k 0", &graded, 0, 0.0},
        // Equal costs: the plain mean, weights 0.2 each.
        {"equal costs", &equal, 5, 1.0 * 0.2 + 2.0 * 0.2 + 3.0 * 0.2 + 4.0 * 0.2 + 10.0 * 0.2},
        // S = 10; weights 0.4, 0.3, 0.2, 0.1 and 0 for the last entry.
        {"graded costs", &graded, 7,
         10.0 * (4.0 / 10.0) + 20.0 * (3.0 / 10.0) + 30.0 * (2.0 / 10.0) + 40.0 * (1.0 / 10.0) +
             50.0 * (0.0 / 10.0)},
        {"NaN sum falls back to the mean", &with_nan, 5,
         1.0 * 0.2 + 2.0 * 0.2 + 3.0 * 0.2 + 4.0 * 0.2 + 10.0 * 0.2},
    };
    for (const Case& c : cases) {
        const std::vector<double> points = interleave(c.history->points);
        const double got = trend_estimate(1, c.k, 2, points.data(), c.history->costs);
        EXPECT_EQ(bits(got), bits(c.expected)) << c.name << ": got " << got;
    }
    const std::vector<double> points = interleave(equal.points);
    EXPECT_NEAR(trend_estimate(1, 5, 2, points.data(), equal.costs), 4.0, 1e-12);
    EXPECT_NEAR(trend_estimate(1, 9, 2, interleave(graded.points).data(), graded.costs), 20.0,
                1e-12);
}

// One narrowing step on a single axis, with the five history entries on
// that variable; the run's entries a = 0 and b = 1.
struct NarrowCase {
    const char* name;
    double initial_lower, initial_upper;  // the run's bounds
    double lower, upper;                  // the axis as it stands
    int k;
    double history[5];
    double costs[5];
    double new_lower, new_upper;
};

TEST(NarrowAxes, WindowHalfWidthAndClamps) {
    // Trend of the history {50, 51, 30, 30, 30} with costs 1..5: S = 10,
    // weights 0.4, 0.3, 0.2, 0.1, 0.
    const double trend = 50.0 * (4.0 / 10.0) + 51.0 * (3.0 / 10.0) + 30.0 * (2.0 / 10.0) +
                         30.0 * (1.0 / 10.0) + 30.0 * (0.0 / 10.0);
    const double trend_w = 2 * std::fabs(trend - 50);
    const NarrowCase cases[] = {
        // w = 0.35 * 10 = 3.5; -2.5 is below the bound: the window slides up.
        {"slides up at the lower bound", 0, 10, 0, 10, 1, {1, 1, 0, 0, 0}, {1, 1, 1, 1, 1}, 0,
         0 + 2 * (10.0 * 0.35)},
        // 12.5 is beyond the upper bound: cut, not slid.
        {"cut at the upper bound", 0, 10, 0, 10, 1, {9, 9, 0, 0, 0}, {1, 1, 1, 1, 1},
         9 - 10.0 * 0.35, 10},
        {"interior window", 0, 10, 4, 8, 2, {5, 5, 0, 0, 0}, {1, 1, 1, 1, 1}, 5 - 4.0 * 0.35,
         5 + 4.0 * 0.35},
        // Spread 1.5 * |5 - 2| = 4.5 beats 0.35 * 4 = 1.4.
        {"spread of the two best entries", 0, 10, 4, 8, 2, {5, 2, 0, 0, 0}, {1, 1, 1, 1, 1},
         5 - 1.5 * 3.0, 5 + 1.5 * 3.0},
        // Slid up by the lower clamp, then cut by the upper one.
        {"slid and then cut", 0, 10, 0, 10, 1, {5, -1, 0, 0, 0}, {1, 2, 3, 4, 5}, 0, 10},
        // k >= 5: trend (44.3) pulls the half-width to 2 * |44.3 - 50| = 11.4.
        {"trend from the sixth cycle", 0, 100, 40, 60, 5, {50, 51, 30, 30, 30}, {1, 2, 3, 4, 5},
         50 - trend_w, 50 + trend_w},
        // The same history before the sixth cycle: the trend plays no part.
        {"no trend before the sixth cycle", 0, 100, 40, 60, 4, {50, 51, 30, 30, 30},
         {1, 2, 3, 4, 5}, 50 - 20.0 * 0.35, 50 + 20.0 * 0.35},
        // A trend weaker than the range term does not shrink the window.
        {"weak trend", 0, 100, 40, 60, 6, {50, 50, 50, 50, 50}, {1, 1, 1, 1, 1}, 50 - 20.0 * 0.35,
         50 + 20.0 * 0.35},
    };
    for (const NarrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = make_context({{c.lower, c.upper}});
        context->axes[0]->precision = 0.0625;
        context->has_best = 1;
        const double initial_lower[1] = {c.initial_lower}, initial_upper[1] = {c.initial_upper};
        ASSERT_EQ(narrow_axes(context.get(), initial_lower, initial_upper, c.k, c.history, c.costs,
                              0, 1),
                  1);
        expect_fresh_axis(context->axes[0], c.new_lower, c.new_upper, 0.0625);
        EXPECT_EQ(context->has_best, 0);
    }
    EXPECT_NEAR(cases[5].new_lower, 38.6, 1e-9);
    EXPECT_NEAR(cases[5].new_upper, 61.4, 1e-9);
    EXPECT_EQ(cases[0].new_upper, 7.0);
    EXPECT_EQ(cases[1].new_lower, 5.5);
}

// Centre and spread come from entries a and b, per variable.
TEST(NarrowAxes, CentreFromEntryAAndSpreadAgainstEntryB) {
    auto context = make_context({{0.0, 10.0}, {0.0, 10.0}});
    // Entries (variable 0, variable 1): 0 = (5, 5), 1 = (6, 2), 2 = (4, 4).
    const double history[10] = {5, 5, 6, 2, 4, 4, 0, 0, 0, 0};
    const double costs[5] = {1, 2, 3, 4, 5};
    const double lower[2] = {0.0, 0.0}, upper[2] = {10.0, 10.0};
    narrow_axes(context.get(), lower, upper, 1, history, costs, 2, 0);
    // Variable 0: centre 4, spread 1.5 * 1 < 3.5. Variable 1: centre 4, spread 1.5.
    const double w = 10.0 * 0.35;
    expect_fresh_axis(context->axes[0], 4 - w, 4 + w, 1e-8);
    expect_fresh_axis(context->axes[1], 4 - w, 4 + w, 1e-8);

    auto spread = make_context({{0.0, 10.0}, {0.0, 10.0}});
    narrow_axes(spread.get(), lower, upper, 1, history, costs, 0, 1);
    // Variable 0: centre 5, spread 1.5 < 3.5. Variable 1: centre 5, spread 4.5.
    expect_fresh_axis(spread->axes[0], 5 - w, 5 + w, 1e-8);
    expect_fresh_axis(spread->axes[1], 5 - 4.5, 5 + 4.5, 1e-8);
}

}  // namespace
