// The strategy solves the standard unimodal problems and behaves as the
// method promises: only ranks matter, rotations do not, sigma grows where
// the cost keeps falling in one direction.
#include <gtest/gtest.h>

#include <cmath>

#include "cmaes_test_support.h"

using namespace cmaes_test;

namespace {

struct ConvergenceCase {
    const char* name;
    Cost cost;
    long long budget;  // evaluations, over all seeds each
};

// D = 10 in [-5, 5], started at 3 with sigma a tenth of the range.
// The budgets are about 1.6 times what the runs need: a wrong learning rate
// or weight shows as a run several times slower.
TEST(Convergence, ReachesTargetOnUnimodalProblems) {
    const ConvergenceCase cases[] = {
        {"sphere", sphere, 2500},
        {"ellipsoid", ellipsoid, 7500},
        {"rotated ellipsoid", rotated_ellipsoid(10, 5), 7500},
        {"rosenbrock", rosenbrock, 12000},
        {"discus", discus, 5500},
    };
    for (const ConvergenceCase& c : cases) {
        for (uint64_t seed = 1; seed <= 5; ++seed) {
            CmaesSettings s = box_settings(10, -5, 5, 3, seed);
            s.first_step = 0.1;
            CmaesState state = created(s);
            const long long used = evaluations_to(&state, c.cost, 1e-8, c.budget);
            EXPECT_GT(used, 0) << c.name << ", seed " << seed << ": 1e-8 not reached in " << c.budget;
        }
    }
}

// Each generation's points: f and an increasing transform of f must give
// the same ones, bit for bit, while the stop tests (which see spreads) keep
// quiet.
TEST(Convergence, IncreasingTransformGivesSamePoints) {
    const Cost transforms[] = {
        [](const double* x, int n) { return std::exp(rosenbrock(x, n) / 100); },
        [](const double* x, int n) { const double f = rosenbrock(x, n); return f * f * f; },
        [](const double* x, int n) { return rosenbrock(x, n) * 1e10 - 7; },
    };
    for (const Cost& transformed : transforms) {
        CmaesState plain = created(box_settings(5, -4, 4, 2.5, 11));
        CmaesState other = created(box_settings(5, -4, 4, 2.5, 11));
        for (int g = 0; g < 60; ++g) {
            std::vector<double> a, b;
            step(&plain, rosenbrock, &a);
            step(&other, transformed, &b);
            ASSERT_TRUE(same_bits(a, b)) << "generation " << g;
        }
        EXPECT_EQ(plain.runs, 1);
        EXPECT_EQ(plain.sigma, other.sigma);
    }
}

// A rotation of the ellipsoid costs about as many evaluations as the
// ellipsoid itself (the box is large and the start far from its faces, so
// that mirroring plays no part).
TEST(Convergence, RotationDoesNotMatter) {
    const int n = 8;
    std::vector<long long> axis_aligned, rotated;
    const Cost turned = rotated_ellipsoid(n, 21);
    for (uint64_t seed = 1; seed <= 7; ++seed) {
        CmaesSettings s = box_settings(n, -100, 100, 3, seed);
        s.first_step = 0.01;
        CmaesState a = created(s);
        CmaesState b = created(s);
        axis_aligned.push_back(evaluations_to(&a, ellipsoid, 1e-8, 30000));
        rotated.push_back(evaluations_to(&b, turned, 1e-8, 30000));
        ASSERT_GT(axis_aligned.back(), 0);
        ASSERT_GT(rotated.back(), 0);
    }
    const double ratio = static_cast<double>(median_of(rotated)) / median_of(axis_aligned);
    EXPECT_GT(ratio, 0.85);
    EXPECT_LT(ratio, 1.15);
}

// On a linear cost sigma grows geometrically from a small start (the box is
// far too large to be reached) until the run ends for TolUpSigma.
TEST(Convergence, StepSizeGrowsOnLinearCost) {
    for (int n : {2, 10, 30}) {
        CmaesSettings s = box_settings(n, -1e6, 1e6, 0, 4);
        s.first_step = 1e-9;
        CmaesState state = created(s);
        const Cost linear = [](const double* x, int) { return x[0]; };
        double largest = 0;
        for (int g = 0; g < 40 && state.runs == 1; ++g) {
            largest = std::max(largest, state.sigma);
            step(&state, linear);
        }
        EXPECT_GT(largest, 50 * s.first_step) << "n = " << n;
        if (state.runs > 1) {
            EXPECT_EQ(state.stop_reason, CMAES_STOP_TOLUPSIGMA) << "n = " << n;
        }
    }
}

}  // namespace
