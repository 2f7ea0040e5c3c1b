// Axis distribution: creation, release, interval lookup, draws, and the
// process-wide generator behind the uniform variate.
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine_test_support.h"
#include "search.h"

using engine_test::bits;

namespace {

// Releases the axis even when an assertion leaves the test early.
struct AxisGuard {
    Axis* axis;
    ~AxisGuard() { axis_release(axis); }
};

TEST(AxisCreate, FreshUnitAxisIsUniformOverTwentyIntervals) {
    Axis* axis = axis_create(0.0, 1.0);
    AxisGuard guard{axis};
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->state, 1);
    EXPECT_EQ(axis->lower, 0.0);
    EXPECT_EQ(axis->upper, 1.0);
    EXPECT_EQ(axis->interval_count, AXIS_INTERVALS);
    EXPECT_EQ(axis->precision, 1e-8);
    // Edges are lower + j * width with the width rounded once, not an
    // accumulated sum; the cumulative table is j * p the same way.
    const double width = (1.0 - 0.0) / 20;
    const double p = 1.0 / 20;
    for (int j = 0; j < AXIS_INTERVALS; ++j) {
        EXPECT_EQ(bits(axis->edges[j]), bits(0.0 + j * width)) << "edge " << j;
        EXPECT_EQ(bits(axis->probabilities[j]), bits(p)) << "probability " << j;
        EXPECT_EQ(bits(axis->cumulative[j]), bits(j * p)) << "cumulative " << j;
        EXPECT_NEAR(axis->edges[j], 0.05 * j, 1e-15);
    }
    EXPECT_EQ(axis->cumulative[0], 0.0);
}

TEST(AxisCreate, OffsetAxisUsesLowerPlusMultipleOfWidth) {
    Axis* axis = axis_create(-3.0, 4.5);
    AxisGuard guard{axis};
    const double width = (4.5 - -3.0) / 20;
    for (int j = 0; j < AXIS_INTERVALS; ++j)
        EXPECT_EQ(bits(axis->edges[j]), bits(-3.0 + j * width)) << "edge " << j;
    EXPECT_EQ(axis->lower, -3.0);
    EXPECT_EQ(axis->upper, 4.5);
}

// Narrowing lays axes anew in their own memory: the tables must be exactly
// those of a new axis over the new range, whatever the axis held, and the
// resolution must stay.
TEST(AxisReset, LaysTheTablesOfANewAxisInPlaceAndKeepsThePrecision) {
    Axis* axis = axis_create(0.0, 1.0);
    AxisGuard guard{axis};
    axis->precision = 0.25;
    const double* const tables[] = {axis->edges, axis->probabilities, axis->cumulative};
    for (int j = 0; j < AXIS_INTERVALS; ++j) {
        axis->edges[j] = -j;
        axis->probabilities[j] = 7.0;
        axis->cumulative[j] = std::numeric_limits<double>::quiet_NaN();
    }
    axis->lower = 9;
    EXPECT_EQ(axis_reset(axis, -3.5, 12.25), 1);

    Axis* fresh = axis_create(-3.5, 12.25);
    AxisGuard fresh_guard{fresh};
    EXPECT_EQ(axis->edges, tables[0]);
    EXPECT_EQ(axis->probabilities, tables[1]);
    EXPECT_EQ(axis->cumulative, tables[2]);
    EXPECT_EQ(axis->precision, 0.25);
    EXPECT_EQ(axis->state, 1);
    EXPECT_EQ(bits(axis->lower), bits(fresh->lower));
    EXPECT_EQ(bits(axis->upper), bits(fresh->upper));
    EXPECT_EQ(axis->interval_count, fresh->interval_count);
    for (int j = 0; j < AXIS_INTERVALS; ++j) {
        EXPECT_EQ(bits(axis->edges[j]), bits(fresh->edges[j])) << "edge " << j;
        EXPECT_EQ(bits(axis->probabilities[j]), bits(fresh->probabilities[j])) << "probability " << j;
        EXPECT_EQ(bits(axis->cumulative[j]), bits(fresh->cumulative[j])) << "cumulative " << j;
    }
}

TEST(AxisFindInterval, LookupsOnFreshUnitAxis) {
    Axis* axis = axis_create(0.0, 1.0);
    AxisGuard guard{axis};
    struct Case {
        double x;
        int interval;
    } cases[] = {
        {0.5, 10},     // an edge belongs to the interval that starts at it
        {0.05, 1},     //
        {0.0499, 0},   //
        {0.0, 0},      //
        {-1.0, 0},     // below the range: first interval
        {2.0, 19},     // beyond upper: last interval
        {1.0, 19},     // upper itself
        {0.95, 18},    // edges[19] is the double just above 0.95
        {0.97, 19},    //
        {0.5499, 10},  //
    };
    for (const Case& c : cases)
        EXPECT_EQ(axis_find_interval(axis, c.x), c.interval) << "x = " << c.x;
}

TEST(AxisSample, DrawsOnFreshUnitAxis) {
    Axis* axis = axis_create(0.0, 1.0);
    AxisGuard guard{axis};
    const double e10 = axis->edges[10], e11 = axis->edges[11], e19 = axis->edges[19];
    const double c10 = axis->cumulative[10], c19 = axis->cumulative[19];
    // The leftover u - cumulative multiplies the interval's width directly,
    // so each draw lands in the leading 5% of its interval.
    struct Case {
        double u;
        double exact;   // left + (u - cumulative) * (right - left)
        double quoted;  // the same value as a plain decimal
    } cases[] = {
        {0.0, 0.0, 0.0},
        {0.52, e10 + (0.52 - c10) * (e11 - e10), 0.501},
        {1.0, e19 + (1.0 - c19) * (1.0 - e19), 0.9525},  // last interval ends at upper
        {0.999, e19 + (0.999 - c19) * (1.0 - e19), 0.95245},
        {0.05, axis->edges[1], 0.05},  // cumulative[1] == u starts interval 1
    };
    for (const Case& c : cases) {
        const double got = axis_sample(axis, c.u);
        EXPECT_EQ(bits(got), bits(c.exact)) << "u = " << c.u << " drew " << got;
        EXPECT_NEAR(got, c.quoted, 1e-12) << "u = " << c.u;
    }
}

TEST(AxisSample, DegenerateAxisHasEqualEdgesAndAlwaysDrawsLower) {
    Axis* axis = axis_create(2.5, 2.5);
    AxisGuard guard{axis};
    for (int j = 0; j < AXIS_INTERVALS; ++j) EXPECT_EQ(axis->edges[j], 2.5) << "edge " << j;
    for (double u : {0.0, 0.01, 0.3, 0.5, 0.95, 0.999, 1.0})
        EXPECT_EQ(axis_sample(axis, u), 2.5) << "u = " << u;
    EXPECT_EQ(axis_find_interval(axis, 2.5), 19);
}

TEST(AxisSample, NegativeVariateReturnsFirstEdge) {
    Axis* axis = axis_create(-1.0, 1.0);
    AxisGuard guard{axis};
    EXPECT_EQ(axis_sample(axis, -0.5), -1.0);
}

TEST(AxisRelease, ReleasesLiveAxisAndRefusesOthers) {
    EXPECT_EQ(axis_release(axis_create(0.0, 1.0)), 1);
    EXPECT_EQ(axis_release(nullptr), 0);

    // Records that must be refused before anything is freed: these live on
    // the stack, so freeing any part of them would crash the test.
    double storage[AXIS_INTERVALS] = {};
    Axis released{-1, 0.0, 1.0, AXIS_INTERVALS, storage, storage, storage, 1e-8};
    EXPECT_EQ(axis_release(&released), 0);
    EXPECT_EQ(released.state, -1);
    Axis empty{1, 0.0, 1.0, 0, storage, storage, storage, 1e-8};
    EXPECT_EQ(axis_release(&empty), 0);
    EXPECT_EQ(empty.state, 1);
}

// The recurrence written out on its own, to check the engine's generator.
std::vector<int> reference_sequence(int32_t seed, int count) {
    uint32_t state = static_cast<uint32_t>(seed);
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        state = state * 214013u + 2531011u;
        out.push_back(static_cast<int>((state >> 16) & 0x7FFFu));
    }
    return out;
}

TEST(AxisRandom, FirstValuesForKnownSeeds) {
    struct Case {
        int32_t seed;
        int first[6];
    } cases[] = {
        {0, {38, 7719, 21238, 2437, 8855, 11797}},
        {1, {41, 18467, 6334, 26500, 19169, 15724}},
        {-1, {35, 29739, 3374, 11141, 31308, 7870}},  // state 0xFFFFFFFF
    };
    for (const Case& c : cases) {
        random_seed(c.seed);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(random_next(), c.first[i]) << "seed " << c.seed << " value " << i;
    }
}

TEST(AxisRandom, LongRunMatchesRecurrenceAndStaysIn15Bits) {
    for (int32_t seed : {0, 1, -1, 12345, std::numeric_limits<int32_t>::max(),
                         std::numeric_limits<int32_t>::min()}) {
        const std::vector<int> expected = reference_sequence(seed, 5000);
        random_seed(seed);
        for (size_t i = 0; i < expected.size(); ++i) {
            const int got = random_next();
            ASSERT_EQ(got, expected[i]) << "seed " << seed << " value " << i;
            ASSERT_GE(got, 0);
            ASSERT_LE(got, 32767);
        }
    }
}

TEST(AxisRandom, UnitVariateIsNextValueOver32767) {
    const std::vector<int> expected = reference_sequence(7, 200);
    random_seed(7);
    for (size_t i = 0; i < expected.size(); ++i) {
        const double u = random_unit();
        EXPECT_EQ(bits(u), bits(expected[i] / 32767.0)) << "value " << i;
    }
}

TEST(AxisRandom, ReseedingRestartsTheSequence) {
    random_seed(99);
    const int a = random_next(), b = random_next();
    random_next();
    random_seed(99);
    EXPECT_EQ(random_next(), a);
    EXPECT_EQ(random_next(), b);
}

}  // namespace
