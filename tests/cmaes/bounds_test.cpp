// Every point handed out lies in the box, whatever the box, the start and
// sigma; projection lets a run reach an optimum on a face.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cmaes_internal.h"
#include "cmaes_test_support.h"

using namespace cmaes_test;

namespace {

TEST(Bounds, MirrorFoldsWithPeriodTwo) {
    const double table[][2] = {
        {0.3, 0.3}, {-0.3, 0.3}, {1.3, 0.7}, {2.3, 0.3}, {-1.7, 0.3}, {3.9, 0.1}, {-3.9, 0.1},
        {0, 0},     {1, 1},      {2, 0},     {-1, 1},    {-2, 0},     {1e20, 0},  {-7.25, 0.75},
    };
    for (const auto& row : table) EXPECT_NEAR(cmaes_mirror_unit(row[0]), row[1], 1e-15) << row[0];
    EXPECT_EQ(cmaes_mirror_unit(std::numeric_limits<double>::quiet_NaN()), 0.5);
    EXPECT_EQ(cmaes_mirror_unit(std::numeric_limits<double>::infinity()), 0.5);
}

// Costs that drive the runs into a corner or about at random, and restarts,
// with boxes from a few ulps to nearly the whole double range.
TEST(Bounds, PointsAlwaysInsideTheBox) {
    const double one = 1.0;
    const double ulps_above_one = std::nextafter(std::nextafter(std::nextafter(one, 2.0), 2.0), 2.0);
    const struct {
        const char* name;
        double lower, upper, start, first_step;
    } boxes[] = {
        {"unit", 0, 1, 0.5, 0.3},
        {"start at the lower bound", -2, 3, -2, 0.2},
        {"start at the upper bound", -2, 3, 3, 0.2},
        {"three ulps", one, ulps_above_one, one, 0.5},
        {"tiny", 1e-300, 3e-300, 2e-300, 0.1},
        {"huge sigma", -1, 1, 0, 40},
        {"almost all doubles", -8e307, 8e307, 1e307, 0.3},
    };
    const Cost costs[] = {
        [](const double* x, int n) { double s = 0; for (int i = 0; i < n; ++i) s += x[i]; return s; },
        [](const double* x, int n) { double s = 0; for (int i = 0; i < n; ++i) s -= x[i] * (i + 1); return s; },
        [](const double* x, int) { return std::fmod(std::fabs(x[0]) * 1e7, 1.0); },
    };
    for (bool diagonal : {false, true}) {
    for (const auto& box : boxes) {
        for (const Cost& cost : costs) {
            CmaesSettings s = box_settings(4, box.lower, box.upper, box.start, 3);
            s.diagonal = diagonal;
            s.first_step = box.first_step;
            s.restart_step = box.first_step;
            CmaesState state = created(s);
            std::vector<double> points;
            for (int g = 0; g < 300; ++g) {
                step(&state, cost, &points);
                for (double x : points) ASSERT_TRUE(x >= box.lower && x <= box.upper) << box.name << ": " << x;
                for (double m : state.mean) ASSERT_TRUE(m >= -0.5 && m <= 1.5) << box.name << ": mean " << m;
            }
        }
    }
    }
}

// The optimum on a face: mirrored steps let the mean sit on the face, and
// the run converges onto it.
TEST(Bounds, ReachesAnOptimumOnTheFace) {
    for (uint64_t seed : {1, 2, 3}) {
        CmaesState state = created(box_settings(5, 1, 2, 1.5, seed));
        const Cost distance_to_corner = [](const double* x, int n) {
            double s = 0;
            for (int i = 0; i < n; ++i) s += (x[i] - 1) * (x[i] - 1);
            return s;
        };
        EXPECT_GT(evaluations_to(&state, distance_to_corner, 1e-12, 20000), 0) << seed;
    }
}

}  // namespace
