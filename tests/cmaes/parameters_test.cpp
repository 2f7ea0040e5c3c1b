// The strategy parameters keep the properties the method relies on, and
// unusable settings are refused with a sentence.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cmaes_internal.h"
#include "cmaes_test_support.h"

namespace {

TEST(Parameters, DefaultPopulationGrowsWithTheLogOfTheDimension) {
    const int table[][2] = {{1, 4}, {2, 6}, {3, 7}, {5, 8}, {10, 10}, {20, 12}, {100, 17}, {300, 21}, {1000, 24}};
    for (const auto& row : table) EXPECT_EQ(cmaes_default_lambda(row[0]), row[1]) << "n = " << row[0];
}

// For the default and the restart populations: the positive weights sum to
// one and fall, the negative ones are small enough that the active update
// cannot make C indefinite (each negative step counts with at most n times
// its weight), and the learning rates leave part of the old C.
TEST(Parameters, WeightsAndRatesKeepCovariancePositiveDefinite) {
    for (bool diagonal : {false, true})
    for (int n : {1, 2, 3, 5, 10, 40, 100, 300, 3000}) {
        const int lambda_default = cmaes_default_lambda(n);
        for (int lambda : {lambda_default, lambda_default + 1, 2 * lambda_default, 37 * lambda_default}) {
            const CmaesParameters p = cmaes_parameters(n, lambda, diagonal);
            SCOPED_TRACE("n = " + std::to_string(n) + ", lambda = " + std::to_string(lambda) +
                         (diagonal ? ", diagonal" : ""));
            ASSERT_EQ(p.lambda, lambda);
            ASSERT_EQ(p.mu, lambda / 2);
            ASSERT_EQ(static_cast<int>(p.weights.size()), lambda);
            double positive = 0, negative = 0;
            for (int i = 0; i < lambda; ++i) {
                if (i > 0) {
                    EXPECT_LE(p.weights[i], p.weights[i - 1]);
                }
                if (i < p.mu) {
                    EXPECT_GT(p.weights[i], 0);
                    positive += p.weights[i];
                } else {
                    EXPECT_LE(p.weights[i], 0);
                    negative -= p.weights[i];
                }
            }
            EXPECT_NEAR(positive, 1, 1e-14);
            // With cmu = 1 - c1 nothing of C is left to take out.
            if (p.c_1 + p.c_mu < 1) {
                EXPECT_GT(negative, 0);
            }
            EXPECT_LE(p.c_mu * n * negative, (1 - p.c_1 - p.c_mu) * (1 + 1e-12));
            EXPECT_GE(p.mu_eff, 1);
            EXPECT_LE(p.mu_eff, p.mu);
            EXPECT_GT(p.c_1, 0);
            EXPECT_GT(p.c_mu, 0);
            EXPECT_LE(p.c_1 + p.c_mu, 1);
            EXPECT_GT(p.c_sigma, 0);
            EXPECT_LT(p.c_sigma, 1);
            EXPECT_GT(p.c_c, 0);
            EXPECT_LE(p.c_c, 1);
            EXPECT_GE(p.d_sigma, 1);
        }
    }
}

// The diagonal mode's rates are the full mode's times (n + 2) / 3 while
// c_1 + c_mu stays below 1, and everything else is the same.
TEST(Parameters, DiagonalModeRaisesTheLearningRates) {
    for (int n : {1, 2, 4, 10, 100, 1000}) {
        for (int lambda : {cmaes_default_lambda(n), 8 * cmaes_default_lambda(n), 200 * cmaes_default_lambda(n)}) {
            SCOPED_TRACE("n = " + std::to_string(n) + ", lambda = " + std::to_string(lambda));
            const CmaesParameters full = cmaes_parameters(n, lambda);
            const CmaesParameters diagonal = cmaes_parameters(n, lambda, true);
            const double faster = (n + 2) / 3.0;
            EXPECT_DOUBLE_EQ(diagonal.c_1, full.c_1 * faster);
            if (full.c_mu * faster < 1 - diagonal.c_1) {
                EXPECT_DOUBLE_EQ(diagonal.c_mu, full.c_mu * faster);
            } else {
                EXPECT_EQ(diagonal.c_mu, 1 - diagonal.c_1);
            }
            EXPECT_LE(diagonal.c_1 + diagonal.c_mu, 1);
            EXPECT_EQ(diagonal.mu_eff, full.mu_eff);
            EXPECT_EQ(diagonal.c_sigma, full.c_sigma);
            EXPECT_EQ(diagonal.d_sigma, full.d_sigma);
            EXPECT_EQ(diagonal.c_c, full.c_c);
            for (int i = 0; i < diagonal.mu; ++i) EXPECT_EQ(diagonal.weights[i], full.weights[i]);
        }
    }
}

// E||N(0, I)|| from the gamma function.
TEST(Parameters, ExpectedNormLengthIsClose) {
    for (int n : {1, 2, 5, 10, 100}) {
        const double exact = std::sqrt(2.0) * std::exp(std::lgamma((n + 1) / 2.0) - std::lgamma(n / 2.0));
        EXPECT_NEAR(cmaes_parameters(n, cmaes_default_lambda(n)).chi_n, exact, 1e-3 * exact) << n;
    }
}

TEST(Settings, UnusableSettingsAreRefusedWithASentence) {
    using Change = void (*)(CmaesSettings*);
    static const double infinity = std::numeric_limits<double>::infinity();
    static const double not_a_number = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"no variables", [](CmaesSettings* s) { s->dimension = 0; }},
        {"too many variables", [](CmaesSettings* s) { s->dimension = kCmaesMaxDimension + 1; }},
        {"short lower", [](CmaesSettings* s) { s->lower.pop_back(); }},
        {"long upper", [](CmaesSettings* s) { s->upper.push_back(9); }},
        {"short start", [](CmaesSettings* s) { s->start.clear(); }},
        {"lower = upper", [](CmaesSettings* s) { s->lower[1] = s->upper[1]; }},
        {"lower > upper", [](CmaesSettings* s) { s->lower[2] = 7; }},
        {"infinite bound", [](CmaesSettings* s) { s->upper[0] = infinity; }},
        {"NaN bound", [](CmaesSettings* s) { s->lower[0] = not_a_number; }},
        {"range overflows", [](CmaesSettings* s) { s->lower[0] = -1e308; s->upper[0] = 1e308; }},
        {"start below", [](CmaesSettings* s) { s->start[0] = -5.5; }},
        {"start NaN", [](CmaesSettings* s) { s->start[2] = not_a_number; }},
        {"zero first step", [](CmaesSettings* s) { s->first_step = 0; }},
        {"NaN first step", [](CmaesSettings* s) { s->first_step = not_a_number; }},
        {"negative restart step", [](CmaesSettings* s) { s->restart_step = -0.2; }},
        {"infinite restart step", [](CmaesSettings* s) { s->restart_step = infinity; }},
        {"negative tolerance", [](CmaesSettings* s) { s->tolerance = -1; }},
        {"NaN tolerance", [](CmaesSettings* s) { s->tolerance = not_a_number; }},
        {"negative small share", [](CmaesSettings* s) { s->small_share = -0.5; }},
        {"NaN small share", [](CmaesSettings* s) { s->small_share = not_a_number; }},
        {"infinite small share", [](CmaesSettings* s) { s->small_share = infinity; }},
    };
    for (const auto& c : cases) {
        CmaesSettings s = cmaes_test::box_settings(3, -5, 5, 1, 0);
        c.change(&s);
        CmaesState state;
        std::string error;
        EXPECT_FALSE(cmaes_create(s, &state, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(error.back(), '.') << c.name << ": " << error;
    }
    CmaesState state;
    std::string error;
    EXPECT_TRUE(cmaes_create(cmaes_test::box_settings(3, -5, 5, 5, 0), &state, &error)) << error;
}

}  // namespace
