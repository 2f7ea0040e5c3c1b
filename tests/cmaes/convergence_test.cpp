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
        // One seed in five meets the local minimum near x1 = -1 and needs a
        // restart (13,420 evaluations).
        {"rosenbrock", rosenbrock, 16000},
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

// The diagonal mode on separable problems, at n = 10 and 100, started as
// above. Budgets about 1.6 times what five seeds need: without the raised
// learning rates the ellipsoid at n = 100 takes several times longer.
TEST(Convergence, DiagonalModeReachesTargetOnSeparableProblems) {
    const struct {
        const char* name;
        Cost cost;
        int n;
        long long budget;
    } cases[] = {
        {"sphere", sphere, 10, 2000},
        {"ellipsoid", ellipsoid, 10, 3800},
        {"sphere", sphere, 100, 17000},
        {"ellipsoid", ellipsoid, 100, 44000},
    };
    for (const auto& c : cases) {
        for (uint64_t seed = 1; seed <= 5; ++seed) {
            CmaesSettings s = box_settings(c.n, -5, 5, 3, seed);
            s.first_step = 0.1;
            s.diagonal = true;
            CmaesState state = created(s);
            const long long used = evaluations_to(&state, c.cost, 1e-8, c.budget);
            EXPECT_GT(used, 0) << c.name << " n = " << c.n << ", seed " << seed << ": 1e-8 not reached in " << c.budget;
            // Only the diagonal is kept, and D is its root.
            ASSERT_EQ(state.covariance.size(), static_cast<size_t>(c.n));
            EXPECT_TRUE(state.eigenvectors.empty());
            for (int i = 0; i < c.n; ++i) ASSERT_EQ(state.axis_lengths[i], std::sqrt(state.covariance[i]));
        }
    }
}

// On the ellipsoid (scales 1 to 10^6) the diagonal mode learns the axes:
// D runs from about 10^3 to 1, the first variable's the longest, and falls
// along the variables.
TEST(Convergence, DiagonalModeLearnsTheScales) {
    const int n = 10;
    CmaesSettings s = box_settings(n, -5, 5, 3, 2);
    s.diagonal = true;
    CmaesState state = created(s);
    ASSERT_GT(evaluations_to(&state, ellipsoid, 1e-10, 10000), 0);
    const std::vector<double>& d = state.axis_lengths;
    const double spread = d[0] / d[n - 1];
    EXPECT_GT(spread, 1e3 / 3);
    EXPECT_LT(spread, 1e3 * 3);
    int falling = 0;
    for (int i = 1; i < n; ++i) falling += d[i] < d[i - 1];
    EXPECT_GE(falling, n - 3);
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
