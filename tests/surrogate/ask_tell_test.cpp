// Ask and tell: every point inside any box, batches kept apart, the initial
// design first, a repeated ask hands out the same batch, stray tells are
// ignored, unusable settings are refused, and costs that are not finite do
// not break the model.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cmaes_internal.h"
#include "surrogate_test_support.h"

using namespace surrogate_test;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Box {
    const char* name;
    std::vector<double> lower, upper;
};

const Box kBoxes[] = {
    {"unit", {0, 0, 0}, {1, 1, 1}},
    {"one variable fixed", {-2, 3, -2}, {2, 3, 2}},
    {"all fixed", {1.5, -4}, {1.5, -4}},
    {"tiny", {1, -1e-300, 7}, {1 + 1e-13, 1e-300, 7 + 4e-15}},
    {"subnormal", {0, 0}, {1e-310, 4e-320}},
    {"huge", {-1e300, -1.7e308, 0}, {1e300, 0, 1.7e308}},
    {"mixed", {-1e6, 0, 5, 1e-9}, {1e6, 1e-8, 5, 2e-9}},
};

double wavy(const double* x, int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += std::sin(3 * i + 1e-3 * i * x[i]) + 1e-9 * x[i] * (i + 1);
    return sum;
}

SurrogateSettings box_of(const Box& box, long long budget, uint64_t seed) {
    SurrogateSettings s;
    s.dimension = static_cast<int>(box.lower.size());
    s.lower = box.lower;
    s.upper = box.upper;
    s.budget = budget;
    s.seed = seed;
    return s;
}

TEST(AskTell, PointsStayInsideAnyBox) {
    for (const Box& box : kBoxes) {
        for (int k : {1, 3, 8}) {
            SCOPED_TRACE(std::string(box.name) + ", batches of " + std::to_string(k));
            SurrogateState state = created(box_of(box, 60, 11));
            const int n = state.settings.dimension;
            while (surrogate_evaluations(state) < 60) {
                const std::vector<double> points = step(&state, wavy, k);
                ASSERT_EQ(points.size(), static_cast<size_t>(k) * n);
                for (size_t j = 0; j < points.size(); ++j) {
                    const int i = static_cast<int>(j % n);
                    ASSERT_TRUE(points[j] >= box.lower[i] && points[j] <= box.upper[i])
                        << "variable " << i + 1 << ": " << points[j];
                    if (box.lower[i] == box.upper[i]) {
                        ASSERT_EQ(points[j], box.lower[i]);
                    }
                }
            }
            std::vector<double> best;
            double cost = 0;
            ASSERT_TRUE(surrogate_best(state, &best, &cost));
            EXPECT_EQ(cost, wavy(best.data(), n));
        }
    }
}

// Within a batch and against every point told, the points chosen from
// candidates keep at least the minimum distance (unit coordinates).
TEST(AskTell, BatchesKeepApart) {
    for (int k : {1, 4, 12}) {
        SCOPED_TRACE("batches of " + std::to_string(k));
        SurrogateState state = created(box_settings(3, -5, 5, 150, 2));
        const int d = 3;
        const double least = surrogate_min_distance(d);
        while (surrogate_evaluations(state) < 150) {
            std::vector<double> points;
            surrogate_ask(&state, k, &points);
            const std::vector<double> batch = state.pending;
            std::vector<double> all = state.points;
            all.insert(all.end(), batch.begin(), batch.end());
            const long long told = surrogate_evaluations(state);
            for (long long a = std::max<long long>(told, state.design_size); a < told + k; ++a) {
                for (long long b = 0; b < a; ++b) {
                    double squares = 0;
                    for (int i = 0; i < d; ++i) squares += std::pow(all[a * d + i] - all[b * d + i], 2);
                    ASSERT_GE(std::sqrt(squares), least) << "point " << a << " and " << b;
                }
            }
            std::vector<double> costs(k);
            for (int j = 0; j < k; ++j) costs[j] = rastrigin(&points[j * 3], 3);
            surrogate_tell(&state, costs);
        }
    }
}

// The design's 2 (d + 1) points come first and in order, whatever the
// batches; a batch larger than the design's rest is filled from candidates.
TEST(AskTell, InitialDesignComesFirst) {
    for (int k : {1, 5, 20}) {
        SurrogateState state = created(box_settings(4, 0, 1, 100, 6));
        const std::vector<double> design = state.design;
        ASSERT_EQ(design.size(), 10u * 4);
        std::vector<double> handed;
        while (handed.size() < design.size()) {
            const std::vector<double> points = step(&state, sphere, k);
            handed.insert(handed.end(), points.begin(), points.end());
        }
        EXPECT_TRUE(same_bits(std::vector<double>(handed.begin(), handed.begin() + design.size()), design))
            << "batches of " << k;
    }
}

// A symmetric Latin hypercube: each variable's slots each hold one point,
// point m - 1 - k mirrors point k, and [1 X] has full rank.
TEST(AskTell, InitialDesignIsASymmetricLatinHypercube) {
    for (int d : {1, 2, 3, 7, 20}) {
        for (uint64_t seed = 1; seed <= 5; ++seed) {
            NormalStream stream;
            normal_stream_seed(&stream, seed);
            const std::vector<double> design = surrogate_initial_design(d, &stream);
            const int m = 2 * (d + 1);
            ASSERT_EQ(design.size(), static_cast<size_t>(m) * d);
            EXPECT_TRUE(surrogate_affinely_independent(design, d));
            for (int i = 0; i < d; ++i) {
                std::vector<int> slots;
                for (int k = 0; k < m; ++k) {
                    slots.push_back(static_cast<int>(std::floor(design[k * d + i] * m)));
                    EXPECT_EQ(design[k * d + i] + design[(m - 1 - k) * d + i], 1.0);
                }
                std::sort(slots.begin(), slots.end());
                for (int k = 0; k < m; ++k) EXPECT_EQ(slots[k], k) << "d = " << d << ", variable " << i;
            }
        }
    }
}

TEST(AskTell, RepeatedAskAndStrayTells) {
    SurrogateState state = created(box_settings(2, -1, 1, 40, 8));
    run(&state, sphere, 12);
    std::vector<double> first, again;
    ASSERT_EQ(surrogate_ask(&state, 3, &first), 3);
    ASSERT_EQ(surrogate_ask(&state, 7, &again), 3);  // the pending batch, whatever k
    EXPECT_TRUE(same_bits(first, again));
    const std::vector<double> record = surrogate_save_state(state);
    for (const std::vector<double>& stray : {std::vector<double>{}, std::vector<double>{1, 2},
                                              std::vector<double>{1, 2, 3, 4}}) {
        surrogate_tell(&state, stray);
        EXPECT_TRUE(same_bits(surrogate_save_state(state), record)) << stray.size() << " costs";
    }
    surrogate_tell(&state, {1, 2, 3});
    EXPECT_EQ(surrogate_evaluations(state), 15);
    const std::vector<double> told = surrogate_save_state(state);
    surrogate_tell(&state, {1, 2, 3});  // no ask waits
    EXPECT_TRUE(same_bits(surrogate_save_state(state), told));
    std::vector<double> none;
    EXPECT_EQ(surrogate_ask(&state, 0, &none), 0);
    EXPECT_EQ(surrogate_ask(&state, -4, &none), 0);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(same_bits(surrogate_save_state(state), told));
}

TEST(AskTell, UnusableSettingsAreRefused) {
    const SurrogateSettings good = box_settings(3, -1, 1, 100, 1);
    const struct {
        const char* name;
        void (*change)(SurrogateSettings*);
    } cases[] = {
        {"no variables", [](SurrogateSettings* s) { s->dimension = 0; }},
        {"too many variables", [](SurrogateSettings* s) { s->dimension = kSurrogateMaxDimension + 1; }},
        {"bounds of another length", [](SurrogateSettings* s) { s->lower.pop_back(); }},
        {"crossed bounds", [](SurrogateSettings* s) { s->lower[1] = 2; }},
        {"NaN bound", [](SurrogateSettings* s) { s->upper[0] = kNaN; }},
        {"infinite bound", [](SurrogateSettings* s) { s->lower[2] = -kInf; }},
        {"range overflows", [](SurrogateSettings* s) { s->lower[0] = -1.7e308, s->upper[0] = 1.7e308; }},
        {"budget below the design", [](SurrogateSettings* s) { s->budget = 7; }},
        {"budget above the cap", [](SurrogateSettings* s) { s->budget = kSurrogateMaxPoints + 1; }},
        {"negative candidates", [](SurrogateSettings* s) { s->candidates = -1; }},
    };
    for (const auto& c : cases) {
        SurrogateSettings s = good;
        c.change(&s);
        SurrogateState state;
        std::string error;
        EXPECT_FALSE(surrogate_create(s, &state, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    SurrogateState state;
    std::string error;
    EXPECT_TRUE(surrogate_create(good, &state, &error)) << error;
}

// NaN, +Inf and -Inf costs, alone or among finite ones: the model stays
// finite and interpolates its fitted values, the best is the lowest cost,
// and the search still improves on the finite part.
TEST(AskTell, NonFiniteCostsDoNotBreakTheModel) {
    const struct {
        const char* name;
        Cost cost;
    } cases[] = {
        {"NaN on a slab", [](const double* x, int n) { return x[0] > 2 ? kNaN : sphere(x, n); }},
        {"+Inf on a slab", [](const double* x, int n) { return x[1] < -2 ? kInf : sphere(x, n); }},
        {"-Inf in a corner", [](const double* x, int n) { return x[0] < -4.5 && x[1] < -4.5 ? -kInf : sphere(x, n); }},
        {"NaN everywhere", [](const double*, int) { return kNaN; }},
        {"huge and NaN", [](const double* x, int n) { return x[0] > 0 ? kNaN : 1e300 * (1 + sphere(x, n)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SurrogateState state = created(box_settings(3, -5, 5, 80, 5));
        run(&state, c.cost, 80, 2);
        ASSERT_TRUE(state.model.fitted);
        for (double v : state.model.coefficients) ASSERT_TRUE(std::isfinite(v));
        EXPECT_LE(state.model.residual, state.model.tolerance);
        std::vector<double> best;
        double cost = 0;
        ASSERT_TRUE(surrogate_best(state, &best, &cost));
        for (double told : state.costs) EXPECT_FALSE(cmaes_cost_before(told, cost));
    }
    // Away from its NaN slab the sphere is still minimised.
    SurrogateState state = created(box_settings(3, -5, 5, 80, 5));
    EXPECT_LT(run(&state, cases[0].cost, 80), 0.5);
}

}  // namespace
