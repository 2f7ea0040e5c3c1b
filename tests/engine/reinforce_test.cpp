// Probability reinforcement around the best point.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine_test_support.h"
#include "search.h"

using engine_test::bits;
using engine_test::ContextPtr;
using engine_test::expect_same_axis;
using engine_test::image_of;
using engine_test::make_context;

namespace {

TEST(Reinforce, CentreOfFreshUnitAxis) {
    auto context = make_context({{0.0, 1.0}});
    context->best_point[0] = 0.5;  // interval 10
    ASSERT_EQ(reinforce_probabilities(context.get()), 1);
    const Axis* axis = context->axes[0];

    // 0.06 / 1.029 in the middle, 0.0595 / 1.029 beside it, 0.05 / 1.029 elsewhere.
    const double other = 0.048590864917395525;
    const double neighbour = 0.057823129251700668;
    const double centre = 0.058309037900874626;
    for (int j = 0; j < AXIS_INTERVALS; ++j) {
        const double expected = j == 10 ? centre : (j == 9 || j == 11) ? neighbour : other;
        EXPECT_EQ(bits(axis->probabilities[j]), bits(expected)) << "probability " << j;
    }
    EXPECT_NEAR(axis->probabilities[10], 0.058309, 1e-6);
    EXPECT_NEAR(axis->probabilities[9], 0.057823, 1e-6);
    EXPECT_NEAR(axis->probabilities[11], 0.057823, 1e-6);
    EXPECT_NEAR(axis->probabilities[0], 0.048591, 1e-6);
    EXPECT_NEAR(axis->cumulative[11], 0.553450, 1e-6);
    EXPECT_EQ(bits(axis->cumulative[11]), bits(0.553449951409135));

    // The running sum is built from the already divided probabilities.
    EXPECT_EQ(axis->cumulative[0], 0.0);
    for (int j = 0; j + 1 < AXIS_INTERVALS; ++j)
        EXPECT_EQ(bits(axis->cumulative[j + 1]), bits(axis->cumulative[j] + axis->probabilities[j]))
            << "cumulative " << j + 1;
    // Edges never move here.
    for (int j = 0; j < AXIS_INTERVALS; ++j)
        EXPECT_EQ(bits(axis->edges[j]), bits(j * 0.05)) << "edge " << j;
}

// Which intervals get which factor, including coordinates outside the range.
TEST(Reinforce, FactorsAtBothEndsAndOutsideTheRange) {
    struct Case {
        double x;
        int k;
    } cases[] = {{0.01, 0}, {0.99, 19}, {-5.0, 0}, {7.0, 19}, {0.33, 6}};
    for (const Case& c : cases) {
        auto context = make_context({{0.0, 1.0}});
        context->best_point[0] = c.x;
        reinforce_probabilities(context.get());
        const double* p = context->axes[0]->probabilities;
        const int far = c.k < 10 ? 15 : 5;  // an untouched interval
        double sum = 0.0;
        for (int j = 0; j < AXIS_INTERVALS; ++j) {
            sum += p[j];
            double factor = 1.0;
            if (j == c.k) factor = 1.2;
            if (j == c.k - 1 || j == c.k + 1) factor = 1.19;
            if (factor == 1.0)
                EXPECT_EQ(bits(p[j]), bits(p[far])) << "x = " << c.x << " interval " << j;
            else
                EXPECT_NEAR(p[j] / p[far], factor, 1e-12) << "x = " << c.x << " interval " << j;
        }
        EXPECT_NEAR(sum, 1.0, 1e-12) << "x = " << c.x;
    }
}

TEST(Reinforce, EachAxisFollowsItsOwnCoordinate) {
    auto single_centre = make_context({{0.0, 1.0}});
    single_centre->best_point[0] = 0.5;
    reinforce_probabilities(single_centre.get());
    auto single_edge = make_context({{-2.0, 2.0}});
    single_edge->best_point[0] = 1.99;
    reinforce_probabilities(single_edge.get());

    auto both = make_context({{0.0, 1.0}, {-2.0, 2.0}});
    both->best_point[0] = 0.5;
    both->best_point[1] = 1.99;
    reinforce_probabilities(both.get());
    expect_same_axis(image_of(single_centre->axes[0]), both->axes[0]);
    expect_same_axis(image_of(single_edge->axes[0]), both->axes[1]);
}

TEST(Reinforce, RepeatedCallsCompound) {
    auto context = make_context({{0.0, 1.0}});
    context->best_point[0] = 0.5;
    for (int i = 0; i < 3; ++i) reinforce_probabilities(context.get());
    const double* p = context->axes[0]->probabilities;
    EXPECT_NEAR(p[10] / p[0], 1.2 * 1.2 * 1.2, 1e-12);
    EXPECT_NEAR(p[9] / p[0], 1.19 * 1.19 * 1.19, 1e-12);
}

// A zero or NaN sum leaves the scaled values unnormalised, the cumulative
// table untouched and the axis out of the trace.
TEST(Reinforce, ZeroOrNaNSumSkipsNormalisation) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int poisoned;
        double value;
        double expected_centre;
    } cases[] = {
        {"all zero", -1, 0.0, 0.0},
        {"one NaN", 3, nan, 0.05 * 1.2},
    };
    for (const Case& c : cases) {
        auto context = make_context({{0.0, 1.0}});
        context->verbosity = 0;
        Axis* axis = context->axes[0];
        for (int j = 0; j < AXIS_INTERVALS; ++j) {
            if (c.poisoned < 0) axis->probabilities[j] = 0.0;
        }
        if (c.poisoned >= 0) axis->probabilities[c.poisoned] = c.value;
        const auto before = image_of(axis);
        context->best_point[0] = 0.5;
        const std::string out =
            engine_test::capture_stdout([&] { reinforce_probabilities(context.get()); });
        EXPECT_EQ(out, "") << c.name;
        EXPECT_EQ(bits(axis->probabilities[10]), bits(c.expected_centre)) << c.name;
        EXPECT_EQ(bits(axis->probabilities[9]), bits(before.probabilities[9] * 1.19)) << c.name;
        EXPECT_EQ(bits(axis->probabilities[0]), bits(before.probabilities[0])) << c.name;
        engine_test::expect_same_doubles(before.cumulative, image_of(axis).cumulative, c.name);
    }
}

// Probabilities of every magnitude, exact ties among them, and for some
// axes a zero, infinite or NaN mass; the same table for every context that
// fills with the same seed.
void fill_awkward(SearchContext* context, uint32_t seed) {
    const double specials[] = {0.0, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(), 4.9e-324, 1e300};
    for (int i = 0; i < context->dimension; ++i) {
        Axis* axis = context->axes[i];
        for (int j = 0; j < AXIS_INTERVALS; ++j) {
            seed = seed * 1103515245u + 12345u;
            const double mantissa = 1.0 + static_cast<double>(seed >> 8) / 16777216.0;
            const int exponent = static_cast<int>(seed % 61u) - 30;
            axis->probabilities[j] = (seed >> 4) % 7 == 0 ? 0.05 : std::ldexp(mantissa, exponent);
        }
        if (i % 7 == 5) axis->probabilities[(i * 3) % AXIS_INTERVALS] = specials[(i / 7) % 5];
        if (i % 11 == 10) {
            for (int j = 0; j < AXIS_INTERVALS; ++j) axis->probabilities[j] = 0.0;
        }
        // Coordinates on an edge, outside the range and NaN among the others.
        const double places[] = {std::numeric_limits<double>::quiet_NaN(), -1.0, 2.0,
                                 axis->edges[i % AXIS_INTERVALS], 1.0, 0.0};
        context->best_point[i] =
            i % 3 == 0 ? places[(i / 3) % 6] : static_cast<double>(seed % 1000u) / 1000.0;
    }
}

// On a processor with AVX-512 the probabilities are divided eight at a
// time and the interval to favour is found in three comparisons: the tables
// must be the bits of the division two at a time and of the scan, in blocks
// of every size (1 to 4 axes, with and without a next block to sum), for
// masses that make a block's sums zero, infinite or NaN, and for best
// coordinates on an edge, outside the range or NaN.
TEST(Reinforce, WideDivisionGivesTheBitsOfTwoAtATime) {
    const bool wide = engine_allow_avx512(1) != 0;
    if (!wide) GTEST_SKIP() << "this processor divides two at a time only";
    for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 13, 23, 100}) {
        std::vector<std::pair<double, double>> bounds(static_cast<size_t>(n), {0.0, 1.0});
        ContextPtr both[2];
        for (int path = 0; path < 2; ++path) {
            both[path] = ContextPtr(context_create(n, 1, 1, -1e300));
            for (int i = 0; i < n; ++i) both[path]->axes[i] = axis_create(0.0, 1.0);
            fill_awkward(both[path].get(), static_cast<uint32_t>(n));
            engine_allow_avx512(path == 0 ? 1 : 0);
            for (int round = 0; round < 3; ++round) reinforce_probabilities(both[path].get());
        }
        engine_allow_avx512(1);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE("N = " + std::to_string(n) + ", axis " + std::to_string(i));
            expect_same_axis(image_of(both[1]->axes[i]), both[0]->axes[i]);
        }
    }
}

}  // namespace
