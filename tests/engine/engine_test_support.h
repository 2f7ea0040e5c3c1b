// Small helpers shared by the engine test executables.
#ifndef TARVOMEX_TESTS_ENGINE_TEST_SUPPORT_H
#define TARVOMEX_TESTS_ENGINE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "search.h"

namespace engine_test {

inline uint64_t bits(double value) {
    uint64_t out;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

struct ContextDeleter {
    void operator()(SearchContext* context) const { context_release(context); }
};
using ContextPtr = std::unique_ptr<SearchContext, ContextDeleter>;

// The weighted, shifted bowl the stepped-run tests search.
inline double bowl_cost(const double* x, int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += (x[i] - 0.3 * i) * (x[i] - 0.3 * i) * (1 + i);
    return sum;
}

// A fresh axis per variable, each box a little wider than the one before, so
// that a variable's values tell which axis they came from.
inline ContextPtr staggered_context(int dimension, int refinement_limit, int subdomain_limit,
                                    double target_cost, double precision, int seed) {
    ContextPtr context(context_create(dimension, refinement_limit, subdomain_limit, target_cost));
    for (int i = 0; i < dimension; ++i) {
        context->axes[i] = axis_create(-1.0 - i, 2.0 + 0.5 * i);
        context->axes[i]->precision = precision;
    }
    context->seed = seed;
    return context;
}

// A context with one fresh axis per (lower, upper) pair.
inline ContextPtr make_context(std::initializer_list<std::pair<double, double>> bounds,
                               int refinement_limit = 1, int subdomain_limit = 1,
                               double target_cost = -1e300) {
    ContextPtr context(context_create(static_cast<int>(bounds.size()), refinement_limit,
                                      subdomain_limit, target_cost));
    int i = 0;
    for (const auto& b : bounds) context->axes[i++] = axis_create(b.first, b.second);
    return context;
}

// Everything an axis holds, for bit-for-bit comparison of two axes.
struct AxisImage {
    double lower, upper, precision;
    std::vector<double> edges, probabilities, cumulative;
};

inline AxisImage image_of(const Axis* axis) {
    AxisImage image{axis->lower, axis->upper, axis->precision, {}, {}, {}};
    image.edges.assign(axis->edges, axis->edges + axis->interval_count);
    image.probabilities.assign(axis->probabilities, axis->probabilities + axis->interval_count);
    image.cumulative.assign(axis->cumulative, axis->cumulative + axis->interval_count);
    return image;
}

inline void expect_same_doubles(const std::vector<double>& expected,
                                const std::vector<double>& actual, const char* what) {
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t j = 0; j < expected.size(); ++j)
        EXPECT_EQ(bits(expected[j]), bits(actual[j]))
            << what << "[" << j << "]: expected " << expected[j] << ", got " << actual[j];
}

inline void expect_same_axis(const AxisImage& expected, const Axis* actual) {
    AxisImage got = image_of(actual);
    EXPECT_EQ(bits(expected.lower), bits(got.lower)) << "lower";
    EXPECT_EQ(bits(expected.upper), bits(got.upper)) << "upper";
    EXPECT_EQ(bits(expected.precision), bits(got.precision)) << "precision";
    expect_same_doubles(expected.edges, got.edges, "edges");
    expect_same_doubles(expected.probabilities, got.probabilities, "probabilities");
    expect_same_doubles(expected.cumulative, got.cumulative, "cumulative");
}

// Standard output written while `body` runs.
template <typename Body>
std::string capture_stdout(Body body) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    body();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// A cost function that records every point it is asked about. The cost of
// call number `call` (counted from 0) comes from `cost_rule`.
struct Recording {
    double (*cost_rule)(int call, const double* point, int dimension) = nullptr;
    int calls = 0;
    std::vector<std::vector<double>> points;
    std::vector<double> costs;
};
inline Recording recording;

inline void start_recording(double (*rule)(int, const double*, int)) {
    recording = Recording{};
    recording.cost_rule = rule;
}

inline double recording_cost(SearchContext* context, const double* point) {
    const int n = context->dimension;
    const double cost = recording.cost_rule(recording.calls, point, n);
    recording.points.emplace_back(point, point + n);
    recording.costs.push_back(cost);
    ++recording.calls;
    return cost;
}

}  // namespace engine_test

#endif
