// The interpolant: it passes through its points, reproduces a linear
// function exactly, its updated inverse agrees with a fresh one, a damaged
// inverse is caught by the residual and repaired, and the fitted values
// make every cost finite as documented.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "surrogate_test_support.h"

using namespace surrogate_test;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A state after `told` points of the Rastrigin function (its design and
// then the method's own points, clustered near the best as in a real run).
SurrogateState after(int n, long long told, uint64_t seed = 4) {
    SurrogateState state = created(box_settings(n, -5, 5, 50LL * n, seed));
    run(&state, rastrigin, told);
    return state;
}

// Model values at `count` points (unit coordinates, row by row).
std::vector<double> model_at(const SurrogateState& state, const std::vector<double>& points) {
    const int d = static_cast<int>(state.free_variables.size());
    const int count = static_cast<int>(points.size() / d);
    std::vector<double> values(count), nearest(count);
    surrogate_evaluate(state, points.data(), count, values.data(), nearest.data());
    return values;
}

std::vector<double> uniform_points(int count, int d, uint64_t seed) {
    NormalStream stream;
    normal_stream_seed(&stream, seed);
    std::vector<double> points(static_cast<size_t>(count) * d);
    for (double& x : points) x = normal_stream_uniform(&stream);
    return points;
}

struct Size {
    int n;
    long long told;
};
const Size kSizes[] = {{1, 8}, {2, 6}, {2, 60}, {5, 150}, {10, 300}};

TEST(Model, InterpolatesItsPoints) {
    for (const Size& size : kSizes) {
        SCOPED_TRACE("n = " + std::to_string(size.n) + ", " + std::to_string(size.told) + " points");
        const SurrogateState state = after(size.n, size.told);
        ASSERT_TRUE(state.model.fitted);
        ASSERT_EQ(state.model.size, size.n + 1 + size.told);
        const std::vector<double> values = model_at(state, state.points);
        for (long long j = 0; j < size.told; ++j) {
            EXPECT_NEAR(values[j], state.model.values[j], 1e-6) << "point " << j;
        }
        // Between the points the model is no copy of the values: not flat.
        const std::vector<double> elsewhere = model_at(state, uniform_points(20, size.n, 9));
        EXPECT_GT(*std::max_element(elsewhere.begin(), elsewhere.end()) -
                      *std::min_element(elsewhere.begin(), elsewhere.end()),
                  1e-3);
    }
}

// Values a + g^T x in the unit coordinates: the radial part vanishes and the
// tail is the function, so the model equals it anywhere.
TEST(Model, ReproducesALinearFunctionExactly) {
    for (const Size& size : kSizes) {
        SCOPED_TRACE("n = " + std::to_string(size.n));
        SurrogateState state = after(size.n, size.told);
        const int d = size.n;
        auto linear = [d](const double* x) {
            double v = 0.25;
            for (int i = 0; i < d; ++i) v += (0.1 + 0.07 * i) * (i % 2 ? -x[i] : x[i]);
            return v;
        };
        for (long long j = 0; j < size.told; ++j) state.model.values[j] = linear(&state.points[j * d]);
        surrogate_update_coefficients(&state.model, d);
        EXPECT_LT(std::fabs(state.model.coefficients[0] - 0.25), 1e-6);
        const std::vector<double> anywhere = uniform_points(50, d, 3);
        const std::vector<double> values = model_at(state, anywhere);
        // To the system's conditioning: its points cluster near the best.
        for (int k = 0; k < 50; ++k) EXPECT_NEAR(values[k], linear(&anywhere[k * d]), 1e-5) << "point " << k;
    }
}

// The inverse grown one row and column per point against one inverted from
// scratch: entry by entry while the points are few and apart (later the
// system's condition makes the inverse's entries inexact in either), and the
// models they give at any size.
TEST(Model, UpdatedInverseAgreesWithAFreshFit) {
    const Size early[] = {{1, 7}, {2, 16}, {5, 30}, {10, 40}};
    for (const Size& size : early) {
        SCOPED_TRACE("n = " + std::to_string(size.n) + ", " + std::to_string(size.told) + " points");
        const SurrogateState updated = after(size.n, size.told);
        SurrogateState fresh = updated;
        ASSERT_TRUE(surrogate_fit(&fresh));
        ASSERT_EQ(fresh.model.inverse.size(), updated.model.inverse.size());
        double largest = 0, difference = 0;
        for (size_t i = 0; i < fresh.model.inverse.size(); ++i) {
            largest = std::max(largest, std::fabs(fresh.model.inverse[i]));
            difference = std::max(difference, std::fabs(fresh.model.inverse[i] - updated.model.inverse[i]));
        }
        EXPECT_LT(difference, 1e-9 * largest);
    }
    for (const Size& size : kSizes) {
        if (size.told <= 2 * (size.n + 1)) continue;  // no update yet
        SCOPED_TRACE("n = " + std::to_string(size.n) + ", " + std::to_string(size.told) + " points");
        const SurrogateState updated = after(size.n, size.told);
        EXPECT_EQ(updated.model.refits, 0);
        SurrogateState fresh = updated;
        ASSERT_TRUE(surrogate_fit(&fresh));
        const std::vector<double> anywhere = uniform_points(50, size.n, 5);
        const std::vector<double> a = model_at(updated, anywhere), b = model_at(fresh, anywhere);
        for (int k = 0; k < 50; ++k) EXPECT_NEAR(a[k], b[k], 1e-5);
    }
}

// An inverse that has gone wrong, a little (refinement repairs the
// coefficients) or badly (only a fit from scratch does): after the next
// tell the model interpolates again, and a refit is counted for the latter.
TEST(Model, InaccurateInverseIsRepairedByTheNextTell) {
    const struct {
        const char* name;
        double factor;
        bool refit;
    } cases[] = {{"slightly off", 1 + 1e-4, false}, {"far off", 1.5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SurrogateState state = after(3, 40);
        for (double& v : state.model.inverse) v *= c.factor;
        const long long refits = state.model.refits;
        step(&state, rastrigin);
        EXPECT_EQ(state.model.refits, refits + (c.refit ? 1 : 0));
        EXPECT_LE(state.model.residual, state.model.tolerance);
        const std::vector<double> values = model_at(state, state.points);
        for (size_t j = 0; j < values.size(); ++j) EXPECT_NEAR(values[j], state.model.values[j], 1e-6);
    }
}

// Candidates that move a few coordinates of a reference point get their
// distances from the reference's: the same values and nearest distances as
// summed in full, to rounding.
TEST(Model, DistancesFromAReferenceAgreeWithFullSums) {
    for (const Size& size : kSizes) {
        SCOPED_TRACE("n = " + std::to_string(size.n));
        SurrogateState state = after(size.n, size.told);
        std::vector<double> candidates;
        surrogate_candidates(&state, 200, &candidates);
        const int count = static_cast<int>(candidates.size() / size.n);
        const double* best = &state.points[static_cast<size_t>(state.best) * size.n];
        std::vector<double> full(count), full_nearest(count), from(count), from_nearest(count);
        surrogate_evaluate(state, candidates.data(), count, full.data(), full_nearest.data());
        surrogate_evaluate(state, candidates.data(), count, from.data(), from_nearest.data(), best);
        for (int k = 0; k < count; ++k) {
            EXPECT_NEAR(from[k], full[k], 1e-9) << "candidate " << k;
            EXPECT_NEAR(from_nearest[k], full_nearest[k], 1e-12 + 1e-9 * full_nearest[k]) << "candidate " << k;
        }
    }
}

TEST(Model, FittedValuesAreFiniteClippedAndScaled) {
    const double big = 1.7e308;
    const struct {
        const char* name;
        std::vector<double> costs, values;
    } cases[] = {
        {"clipped at the median", {3, 1, 2, 10, 100}, {1, 0, 0.5, 1, 1}},
        {"even count: the lower middle", {4, 1, 2, 3}, {1, 0, 1, 1}},
        {"NaN and +Inf as the largest finite", {kNaN, 1, kInf, 5, 3}, {1, 0, 1, 1, 0.5}},
        {"-Inf as the smallest finite", {-kInf, 2, 4, 6, 8}, {0, 0, 1, 1, 1}},
        {"nothing finite", {kNaN, kInf, -kInf}, {0, 0, 0}},
        {"all equal", {7, 7, 7}, {0, 0, 0}},
        {"a range that overflows", {-big, big, big}, {0, 1, 1}},
    };
    for (const auto& c : cases) {
        const std::vector<double> values = surrogate_fit_values(c.costs);
        ASSERT_EQ(values.size(), c.values.size()) << c.name;
        for (size_t j = 0; j < values.size(); ++j) EXPECT_DOUBLE_EQ(values[j], c.values[j]) << c.name << ", " << j;
    }
}

}  // namespace
