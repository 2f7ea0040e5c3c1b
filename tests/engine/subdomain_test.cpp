// One subdomain cycle: draws, target test, reinforcement and refinement.
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine_test_support.h"
#include "random_stream.h"
#include "search.h"

using engine_test::bits;
using engine_test::expect_same_axis;
using engine_test::image_of;
using engine_test::make_context;
using engine_test::recording;
using engine_test::recording_cost;
using engine_test::start_recording;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

double constant_cost(int, const double*, int) { return 2.0; }
double decreasing_cost(int call, const double*, int) { return -call; }
double nan_first_cost(int call, const double*, int) { return call == 0 ? kNaN : -call; }
// Only the very first draw reaches a target of 0.5.
double first_reaches_cost(int call, const double*, int) { return call == 0 ? 0.5 : 1.0; }

TEST(SubdomainSearch, EvaluationCountsAndCounters) {
    struct Case {
        const char* name;
        int refinement_limit;
        double target;
        double (*rule)(int, const double*, int);
        int evaluations;
        int refinement_counter;
    } cases[] = {
        {"two per refinement cycle", 10, -1e300, decreasing_cost, 20, 10},
        {"one cycle", 1, -1e300, constant_cost, 2, 1},
        // The target test comes after the whole batch of two draws.
        {"target after the first batch", 10, 1e300, decreasing_cost, 2, 0},
        {"first draw reaches, second still made", 10, 0.5, first_reaches_cost, 2, 0},
        {"target equal to the best", 10, 2.0, constant_cost, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = make_context({{0.0, 1.0}, {-1.0, 1.0}}, c.refinement_limit, 1, c.target);
        context->cost_function = recording_cost;
        start_recording(c.rule);
        random_stream_seed(&context->generator, 5);
        const double lower[2] = {0.0, -1.0}, upper[2] = {1.0, 1.0};
        ASSERT_EQ(search_subdomain(context.get(), lower, upper), 1);
        EXPECT_EQ(recording.calls, c.evaluations);
        EXPECT_EQ(context->refinement_counter, c.refinement_counter);
        EXPECT_EQ(context->sample_counter, 2);
        EXPECT_EQ(context->has_best, 1);
    }
}

TEST(SubdomainSearch, TargetAfterFirstBatchLeavesAxesAlone) {
    auto context = make_context({{0.0, 1.0}}, 5, 1, 0.75);
    context->cost_function = recording_cost;
    start_recording(first_reaches_cost);
    const auto fresh = image_of(context->axes[0]);
    const double lower[1] = {0.0}, upper[1] = {1.0};
    search_subdomain(context.get(), lower, upper);
    expect_same_axis(fresh, context->axes[0]);  // neither reinforced nor refined
    EXPECT_EQ(context->best_cost, 0.5);
    EXPECT_EQ(context->best_point[0], recording.points[0][0]);
}

TEST(SubdomainSearch, NonPositiveRefinementLimitEvaluatesNothing) {
    for (int limit : {0, -3}) {
        auto context = make_context({{0.0, 1.0}}, limit, 1);
        context->cost_function = recording_cost;
        context->best_cost = 42.0;
        start_recording(constant_cost);
        const auto fresh = image_of(context->axes[0]);
        const double lower[1] = {0.0}, upper[1] = {1.0};
        EXPECT_EQ(search_subdomain(context.get(), lower, upper), 1);
        EXPECT_EQ(recording.calls, 0) << "limit " << limit;
        EXPECT_EQ(context->has_best, 0);
        EXPECT_EQ(context->best_cost, 42.0);
        expect_same_axis(fresh, context->axes[0]);
    }
}

// Each draw takes one variate per axis, in axis order, from the axes as
// they stand.
TEST(SubdomainSearch, DrawsOneVariatePerAxisInOrder) {
    auto context = make_context({{0.0, 1.0}, {-5.0, 5.0}, {10.0, 11.0}}, 1, 1);
    context->cost_function = recording_cost;
    start_recording(constant_cost);
    auto fresh = make_context({{0.0, 1.0}, {-5.0, 5.0}, {10.0, 11.0}});
    random_stream_seed(&context->generator, 7);
    const double lower[3] = {0.0, -5.0, 10.0}, upper[3] = {1.0, 5.0, 11.0};
    search_subdomain(context.get(), lower, upper);
    random_seed(7);
    ASSERT_EQ(recording.calls, 2);
    for (int draw = 0; draw < 2; ++draw)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bits(recording.points[draw][i]),
                      bits(axis_sample(fresh->axes[i], random_unit())))
                << "draw " << draw << " axis " << i;
}

// On a processor with AVX-512 a draw's variates come eight at a time and
// its interval lookup compares the whole cumulative table at once; its
// points and the generator after them must be the bits of one variate and
// one scan at a time: for a batch whose variates are not a multiple of
// eight, where a variate equals a table entry exactly, where the table is
// out of order, holds NaN or is all zero, and at the variates 0 and 1.
TEST(SubdomainSearch, DrawsTheSamePointsWithAndWithoutAvx512) {
    if (!engine_allow_avx512(1)) GTEST_SKIP() << "this processor has no AVX-512";
    constexpr int n = 6;
    constexpr int count = 63;  // 378 variates: 47 eights and 2
    constexpr int32_t seed = 11;
    // The variates the batch will take, so that the tables can hold them.
    std::vector<double> variates(static_cast<size_t>(count) * n);
    RandomStream predicted = {static_cast<uint32_t>(seed)};
    for (double& u : variates) u = random_stream_unit(random_stream_next(&predicted));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto fill_tables = [&](SearchContext* context) {
        context->samples_per_update = count;
        random_stream_seed(&context->generator, seed);
        for (int j = 0; j < AXIS_INTERVALS; ++j) {
            const double tie = variates[static_cast<size_t>(3 * j) * n + 1];
            context->axes[1]->cumulative[j] = j == 0 ? 0.0 : tie;  // ties, out of order
            context->axes[2]->cumulative[j] = j % 5 == 2 ? nan : j * 0.05;
            context->axes[3]->cumulative[j] = 0.0;
            context->axes[4]->cumulative[j] = 1.0 - j * 0.05;  // descending
            context->axes[5]->cumulative[j] = j < 10 ? 0.0 : 1.0;  // the ends 0 and 1
        }
    };
    std::vector<double> points[2];
    uint32_t generator_after[2];
    for (int path = 0; path < 2; ++path) {
        auto context = make_context({{0, 1}, {-1, 1}, {-2, 2}, {0, 3}, {5, 6}, {-7, -6}});
        fill_tables(context.get());
        engine_allow_avx512(path == 0 ? 1 : 0);
        points[path].assign(static_cast<size_t>(count) * n, 0.0);
        SubdomainCycle cycle = {};
        cycle.points = points[path].data();
        EXPECT_EQ(subdomain_draw_batch(context.get(), &cycle), count);
        generator_after[path] = context->generator.state;
    }
    engine_allow_avx512(1);
    EXPECT_EQ(generator_after[0], generator_after[1]);
    EXPECT_EQ(generator_after[0], predicted.state);
    for (size_t v = 0; v < points[0].size(); ++v) {
        EXPECT_EQ(bits(points[0][v]), bits(points[1][v]))
            << "point " << v / n << " axis " << v % n << ": " << points[0][v] << " against "
            << points[1][v];
    }
}

// The expected course of a subdomain cycle, step by step, rebuilt from the
// single-stage operations: in each refinement cycle two draws from the
// current axes, then reinforcement around the best point, then refinement
// when `refines[cycle]` says so, with the window's minimum half-width
// measured from the best point at the previous refinement (zero at the
// start) in every subdomain but the first of the run.
struct CourseCase {
    const char* name;
    double (*rule)(int, const double*, int);
    int subdomain_counter;
    int refinement_limit;
    std::vector<bool> refines;
};

TEST(SubdomainSearch, ReinforcesEveryCycleAndRefinesWhenTheBestCostChanges) {
    const CourseCase cases[] = {
        {"improving, first subdomain", decreasing_cost, 0, 3, {true, true, true}},
        {"improving, later subdomain", decreasing_cost, 2, 3, {true, true, true}},
        {"constant, first subdomain", constant_cost, 0, 3, {true, false, false}},
        {"constant, later subdomain", constant_cost, 1, 3, {true, false, false}},
        // A NaN recorded first stays the best and never counts as a change.
        {"NaN first", nan_first_cost, 0, 3, {true, false, false}},
        {"NaN first, later subdomain", nan_first_cost, 4, 2, {true, false}},
    };
    const double lower[2] = {0.0, -3.0}, upper[2] = {1.0, 2.0};
    for (const CourseCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = make_context({{0.0, 1.0}, {-3.0, 2.0}}, c.refinement_limit, 1);
        context->cost_function = recording_cost;
        context->subdomain_counter = c.subdomain_counter;
        start_recording(c.rule);
        random_stream_seed(&context->generator, 11);
        search_subdomain(context.get(), lower, upper);
        ASSERT_EQ(recording.calls, 2 * c.refinement_limit);

        auto expected = make_context({{0.0, 1.0}, {-3.0, 2.0}});
        random_seed(11);
        double previous[2] = {0.0, 0.0};
        for (int cycle = 0; cycle < c.refinement_limit; ++cycle) {
            for (int draw = 0; draw < 2; ++draw) {
                const int call = 2 * cycle + draw;
                double point[2];
                for (int i = 0; i < 2; ++i) point[i] = axis_sample(expected->axes[i], random_unit());
                for (int i = 0; i < 2; ++i)
                    ASSERT_EQ(bits(recording.points[call][i]), bits(point[i]))
                        << "call " << call << " axis " << i;
                context_record_best(expected.get(), point, c.rule(call, point, 2));
            }
            reinforce_probabilities(expected.get());
            if (!c.refines[cycle]) continue;
            for (int i = 0; i < 2; ++i) {
                const double x = expected->best_point[i];
                const double d = c.subdomain_counter ? std::fabs(x - previous[i]) : 0.0;
                refine_axis(expected->axes[i], axis_find_interval(expected->axes[i], x), x, d,
                            lower[i], upper[i]);
                previous[i] = x;
            }
        }
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            expect_same_axis(image_of(expected->axes[i]), context->axes[i]);
            EXPECT_EQ(bits(context->best_point[i]), bits(expected->best_point[i]));
        }
        EXPECT_EQ(bits(context->best_cost), bits(expected->best_cost));
    }
}

// In a later subdomain the first refinement's half-width is the best
// coordinate's distance from 0: on an axis narrowed to [2.6, 5.4] that
// covers the whole range and piles all fourteen right edges on upper.
TEST(SubdomainSearch, LaterSubdomainFirstWindowMeasuredFromZero) {
    const double lower[1] = {0.0}, upper[1] = {10.0};
    for (int subdomain : {0, 1}) {
        auto context = make_context({{2.6, 5.4}}, 1, 1);
        context->cost_function = recording_cost;
        context->subdomain_counter = subdomain;
        start_recording(constant_cost);
        random_stream_seed(&context->generator, 10000);  // first draw near the top, so 2x reaches past 5.4
        search_subdomain(context.get(), lower, upper);
        ASSERT_GT(context->best_point[0], 2.7);
        const Axis* axis = context->axes[0];
        EXPECT_EQ(axis->edges[0], 2.6);
        int at_upper = 0;
        for (int j = 0; j < AXIS_INTERVALS; ++j) at_upper += axis->edges[j] == 5.4;
        EXPECT_EQ(at_upper, subdomain ? 14 : 0) << "subdomain " << subdomain;
        if (subdomain) {
            for (int j = 0; j < 6; ++j) EXPECT_NEAR(axis->edges[j], 2.6 + j * (2.8 / 6), 1e-12);
        }
    }
}

// Continuing a phase: the best from before the call is kept unless beaten.
TEST(SubdomainSearch, ContinuesAnOpenPhase) {
    auto context = make_context({{0.0, 1.0}}, 2, 1);
    context->cost_function = recording_cost;
    context->has_best = 1;
    context->best_cost = 1.0;
    context->best_point[0] = 0.123;
    start_recording(constant_cost);  // 2.0, never better
    const double lower[1] = {0.0}, upper[1] = {1.0};
    search_subdomain(context.get(), lower, upper);
    EXPECT_EQ(context->best_cost, 1.0);
    EXPECT_EQ(context->best_point[0], 0.123);
}

double throwing_cost(int call, const double*, int) {
    if (call == 3) throw std::runtime_error("cost failed");
    return call;
}

TEST(SubdomainSearch, ExceptionFromCostFunctionPassesThrough) {
    SearchContext* context = context_create(1, 5, 1, -1e300);
    context->axes[0] = axis_create(0.0, 1.0);
    context->cost_function = recording_cost;
    start_recording(throwing_cost);
    const double lower[1] = {0.0}, upper[1] = {1.0};
    EXPECT_THROW(search_subdomain(context, lower, upper), std::runtime_error);
    EXPECT_EQ(recording.calls, 3);
    EXPECT_EQ(context->has_best, 1);  // calls 0..2 were recorded
    EXPECT_EQ(context->best_point[0], recording.points[0][0]);
    EXPECT_EQ(context_release(context), 1);
}

}  // namespace
