// The restart scheme and the stop tests: each run ends for a reason that
// fits the cost, and the next run belongs to the regime that has spent
// less, with the population and sigma of that regime.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cmaes_internal.h"
#include "cmaes_test_support.h"

using namespace cmaes_test;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct RunStart {
    int regime, lambda;
    double sigma;
    std::vector<double> mean;
    long long large_before, small_before;  // the budgets when it was chosen
};

TEST(Restarts, RegimesAlternateByBudget) {
    CmaesSettings s = box_settings(4, -5.12, 5.12, 3, 8);
    s.restart_step = 0.25;
    CmaesState state = created(s);
    const int lambda_default = state.default_lambda;
    EXPECT_EQ(cmaes_population(state), lambda_default);
    EXPECT_EQ(state.regime, CMAES_REGIME_FIRST);
    EXPECT_EQ(state.sigma, s.first_step);

    std::vector<RunStart> starts;
    long long large_spent = 0, small_spent = 0, longest_run = 0;
    while (state.evaluations < 400000 && starts.size() < 40) {
        const int regime = state.regime;
        const long long run_evaluations = state.run_evaluations + cmaes_population(state);
        const int runs = state.runs;
        step(&state, rastrigin);
        if (state.runs == runs) continue;
        // The run that ended is booked to its regime, the first to neither.
        ASSERT_NE(state.stop_reason, CMAES_RUNNING);
        if (regime == CMAES_REGIME_LARGE) large_spent += run_evaluations;
        if (regime == CMAES_REGIME_SMALL) small_spent += run_evaluations;
        longest_run = std::max(longest_run, run_evaluations);
        ASSERT_EQ(state.large_evaluations, large_spent);
        ASSERT_EQ(state.small_evaluations, small_spent);
        starts.push_back({state.regime, cmaes_population(state), state.sigma, state.mean, large_spent, small_spent});
    }
    ASSERT_GE(starts.size(), 12u);
    int large = 0, small = 0;
    for (const RunStart& r : starts) {
        EXPECT_EQ(r.regime == CMAES_REGIME_LARGE, r.large_before <= r.small_before);
        for (double m : r.mean) {
            EXPECT_GE(m, 0.1);
            EXPECT_LE(m, 0.9);
        }
        if (r.regime == CMAES_REGIME_LARGE) {
            ++large;
            EXPECT_EQ(r.lambda, lambda_default << large);
            EXPECT_EQ(r.sigma, s.restart_step);
        } else {
            ++small;
            ASSERT_EQ(r.regime, CMAES_REGIME_SMALL);
            const int latest_large = lambda_default << std::max(1, large);
            EXPECT_GE(r.lambda, lambda_default);
            EXPECT_LE(r.lambda, latest_large / 2);
            EXPECT_GT(r.sigma, s.restart_step / 100);
            EXPECT_LE(r.sigma, s.restart_step);
        }
    }
    EXPECT_EQ(starts[0].regime, CMAES_REGIME_LARGE);  // a tie at zero
    EXPECT_GE(large, 3);
    EXPECT_GE(small, 3);
    // Neither regime runs ahead by more than one run.
    EXPECT_LE(std::llabs(state.large_evaluations - state.small_evaluations), longest_run);
    // Small runs vary their sigma and population.
    double low_sigma = 1, high_sigma = 0;
    for (const RunStart& r : starts) {
        if (r.regime != CMAES_REGIME_SMALL) continue;
        low_sigma = std::min(low_sigma, r.sigma);
        high_sigma = std::max(high_sigma, r.sigma);
    }
    EXPECT_GT(high_sigma / low_sigma, 3);
}

// The regime of each restart follows small_evaluations < share *
// large_evaluations; the share 0 gives only large runs whose population
// doubles each time, the share 1 the regime that has spent less (large on
// a tie), as the published scheme does.
TEST(Restarts, SmallShareChoosesTheRegime) {
    for (double share : {0.0, 0.25, 1.0, 4.0}) {
        SCOPED_TRACE("share " + std::to_string(share));
        CmaesSettings s = box_settings(4, -5.12, 5.12, 3, 8);
        s.small_share = share;
        CmaesState state = created(s);
        const int lambda_default = state.default_lambda;
        int large = 0, small = 0;
        while (state.evaluations < 300000 && large + small < 20) {
            const long long large_before = state.large_evaluations + (state.regime == CMAES_REGIME_LARGE ? state.run_evaluations + cmaes_population(state) : 0);
            const long long small_before = state.small_evaluations + (state.regime == CMAES_REGIME_SMALL ? state.run_evaluations + cmaes_population(state) : 0);
            const int runs = state.runs;
            step(&state, rastrigin);
            if (state.runs == runs) continue;
            ASSERT_EQ(state.large_evaluations, large_before);
            ASSERT_EQ(state.small_evaluations, small_before);
            const bool small_expected = static_cast<double>(small_before) < share * static_cast<double>(large_before);
            ASSERT_EQ(state.regime, small_expected ? CMAES_REGIME_SMALL : CMAES_REGIME_LARGE) << "run " << state.runs;
            if (share == 1.0) {
                ASSERT_EQ(state.regime == CMAES_REGIME_LARGE, large_before <= small_before);
            }
            if (state.regime == CMAES_REGIME_LARGE) {
                ++large;
                EXPECT_EQ(cmaes_population(state), lambda_default << large);
                EXPECT_EQ(state.large_runs, large);
            } else {
                ++small;
            }
        }
        ASSERT_GE(large + small, 6);
        if (share == 0) {
            EXPECT_EQ(small, 0);
            EXPECT_EQ(state.small_evaluations, 0);
        } else {
            EXPECT_GE(small, 1);
            // The small runs spend about share times the large ones: the
            // rule keeps them within one run of that line.
            const double ratio = static_cast<double>(state.small_evaluations) / state.large_evaluations;
            EXPECT_GT(ratio, share / 4);
            EXPECT_LT(ratio, share * 4);
        }
    }
}

// Restarts keep the diagonal mode: C stays a diagonal of n entries, B
// empty, and each run's parameters are the diagonal mode's.
TEST(Restarts, DiagonalModeSurvivesRestarts) {
    const int n = 6;
    CmaesSettings s = box_settings(n, -5.12, 5.12, 3, 4);
    s.diagonal = true;
    s.tolerance = 1e-4;
    CmaesState state = created(s);
    int regimes_seen = 0;
    while (state.runs < 8 && state.evaluations < 200000) {
        step(&state, rastrigin);
        ASSERT_EQ(state.covariance.size(), static_cast<size_t>(n));
        ASSERT_TRUE(state.eigenvectors.empty());
        ASSERT_EQ(state.axis_lengths.size(), static_cast<size_t>(n));
        const CmaesParameters expected = cmaes_parameters(n, cmaes_population(state), true);
        ASSERT_EQ(state.parameters.c_1, expected.c_1) << "run " << state.runs;
        ASSERT_EQ(state.parameters.c_mu, expected.c_mu) << "run " << state.runs;
        regimes_seen |= 1 << state.regime;
    }
    EXPECT_EQ(state.runs, 8);
    EXPECT_EQ(regimes_seen, 7);  // first, large and small runs alike
}

// The axis test of the diagonal mode looks along a coordinate axis, a
// different one each generation: one tiny axis, the others of unit length,
// ends the run for NoEffectAxis only in the generations that test it (the
// others for the condition); a fifth of its length still moves the mean,
// so NoEffectCoord stays quiet.
TEST(Restarts, DiagonalAxisTestLooksAlongEachCoordinate) {
    const int n = 5, tiny = 2;
    CmaesSettings s = box_settings(n, 0, 1, 0.5, 1);
    s.diagonal = true;
    CmaesState state = created(s);
    state.mean.assign(n, 0.5);
    state.mean[tiny] = 1.0;
    state.sigma = 1;
    state.covariance[tiny] = 8e-16 * 8e-16;  // 0.1 D < half an ulp of 1 < 0.2 D
    cmaes_decompose(&state);
    ASSERT_EQ(state.axis_lengths[tiny], 8e-16);
    const std::vector<double> costs(cmaes_population(state), 1.0);
    const struct {
        long long generation;
        int reason;
    } table[] = {
        {0, CMAES_STOP_CONDITION}, {2, CMAES_STOP_NO_EFFECT_AXIS},  {3, CMAES_STOP_CONDITION},
        {7, CMAES_STOP_NO_EFFECT_AXIS}, {9, CMAES_STOP_CONDITION}, {12, CMAES_STOP_NO_EFFECT_AXIS},
    };
    for (const auto& row : table) {
        state.generation = row.generation;
        EXPECT_EQ(cmaes_stop_test(state, costs), row.reason) << "generation " << row.generation;
    }
}

// The first run ends for a reason that fits the cost.
TEST(Restarts, RunsEndForTheFittingReason) {
    const struct {
        const char* name;
        Cost cost;
        double tolerance, first_step;
        std::vector<int> reasons;
    } cases[] = {
        {"converged sphere", sphere, 1e-12, 0.1, {CMAES_STOP_TOLFUN}},
        {"sphere without a cost tolerance", sphere, 0, 0.1,
         {CMAES_STOP_TOLX, CMAES_STOP_NO_EFFECT_AXIS, CMAES_STOP_NO_EFFECT_COORD, CMAES_STOP_EQUAL_VALUES}},
        {"flat", [](const double*, int) { return 1.5; }, 1e-12, 0.1, {CMAES_STOP_TOLFUN}},
        {"flat without a cost tolerance", [](const double*, int) { return 1.5; }, 0, 0.1, {CMAES_STOP_EQUAL_VALUES}},
        {"all NaN", [](const double*, int) { return kNaN; }, 1e-12, 0.1, {CMAES_STOP_EQUAL_VALUES}},
        {"all +Inf", [](const double*, int) { return kInf; }, 1e-12, 0.1, {CMAES_STOP_EQUAL_VALUES}},
        {"linear from a tiny sigma", [](const double* x, int) { return x[0]; }, 1e-12, 1e-12,
         {CMAES_STOP_TOLUPSIGMA}},
        {"needle of 1e-20 width",
         [](const double* x, int n) {
             double s = 0;
             for (int i = 0; i < n; ++i) s += (i == 0 ? 1e20 : 1.0) * x[i] * x[i];
             return s;
         },
         0, 0.1, {CMAES_STOP_CONDITION, CMAES_STOP_NO_EFFECT_COORD, CMAES_STOP_NO_EFFECT_AXIS}},
    };
    for (bool diagonal : {false, true}) {
        for (const auto& c : cases) {
            CmaesSettings s = box_settings(5, -5, 5, 2, 3);
            s.tolerance = c.tolerance;
            s.first_step = c.first_step;
            s.diagonal = diagonal;
            CmaesState state = created(s);
            while (state.runs == 1 && state.evaluations < 200000) step(&state, c.cost);
            ASSERT_EQ(state.runs, 2) << c.name << (diagonal ? ", diagonal" : "");
            EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), state.stop_reason), c.reasons.end())
                << c.name << (diagonal ? ", diagonal" : "") << ": stop reason " << state.stop_reason;
        }
    }
}

// NaN and infinite costs among finite ones: runs go on, every number of the
// state stays finite, and the search still finds the finite optimum.
TEST(Restarts, NonFiniteCostsDoNotBreakTheSearch) {
    const struct {
        const char* name;
        Cost cost;
    } cases[] = {
        {"NaN on every other point",
         [](const double* x, int n) {
             static int call = 0;
             return ++call % 2 ? kNaN : sphere(x, n);
         }},
        {"+Inf outside a ball", [](const double* x, int n) { const double f = sphere(x, n); return f > 4 ? kInf : f; }},
        {"NaN outside a ball", [](const double* x, int n) { const double f = sphere(x, n); return f > 4 ? kNaN : f; }},
        {"-Inf on a slab, else sphere",
         [](const double* x, int n) { return x[0] > 4.9 ? -kInf : sphere(x, n); }},
    };
    for (const auto& c : cases) {
        CmaesState state = created(box_settings(5, -5, 5, 1, 2));
        std::vector<double> points;
        double best = kInf;
        for (int g = 0; g < 3000; ++g) {
            best = std::min(best, step(&state, c.cost, &points));
            for (double x : points) ASSERT_TRUE(x >= -5 && x <= 5) << c.name;
            for (double m : state.mean) ASSERT_TRUE(std::isfinite(m)) << c.name;
            for (double v : state.covariance) ASSERT_TRUE(std::isfinite(v)) << c.name;
            ASSERT_TRUE(std::isfinite(state.sigma) && state.sigma > 0) << c.name;
        }
        EXPECT_LT(best, 1e-8) << c.name;
    }
}

TEST(AskTell, RepeatedAskAndStrayTellsLeaveTheGenerationAlone) {
    CmaesState state = created(box_settings(3, -1, 1, 0, 6));
    std::vector<double> first, second;
    cmaes_tell(&state, std::vector<double>(cmaes_population(state), 1.0));  // before any ask: ignored
    EXPECT_EQ(state.evaluations, 0);
    cmaes_ask(&state, &first);
    cmaes_ask(&state, &second);
    EXPECT_TRUE(same_bits(first, second));
    cmaes_tell(&state, std::vector<double>(cmaes_population(state) - 1, 1.0));  // wrong length: ignored
    EXPECT_TRUE(state.asked);
    EXPECT_EQ(state.evaluations, 0);
    cmaes_tell(&state, std::vector<double>(cmaes_population(state), 1.0));
    EXPECT_EQ(state.evaluations, cmaes_population(state));
    cmaes_ask(&state, &second);
    EXPECT_FALSE(same_bits(first, second));
}

}  // namespace
