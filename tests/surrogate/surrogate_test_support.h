// Test problems and a driver loop for the surrogate method's tests.
#ifndef TARVOMEX_TESTS_SURROGATE_TEST_SUPPORT_H
#define TARVOMEX_TESTS_SURROGATE_TEST_SUPPORT_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "problems.h"
#include "surrogate.h"
#include "surrogate_internal.h"

namespace surrogate_test {

using Cost = std::function<double(const double* x, int n)>;

using surrogate_problems::rastrigin;
using surrogate_problems::rosenbrock;
using surrogate_problems::sphere;

inline SurrogateSettings box_settings(int n, double low, double high, long long budget, uint64_t seed) {
    SurrogateSettings s;
    s.dimension = n;
    s.lower.assign(n, low);
    s.upper.assign(n, high);
    s.budget = budget;
    s.seed = seed;
    return s;
}

inline SurrogateState created(const SurrogateSettings& settings) {
    SurrogateState state;
    std::string error;
    if (!surrogate_create(settings, &state, &error)) throw std::runtime_error("surrogate_create: " + error);
    return state;
}

// One batch: ask, evaluate, tell. Returns the points asked.
inline std::vector<double> step(SurrogateState* state, const Cost& cost, int k = 1) {
    std::vector<double> points;
    const int count = surrogate_ask(state, k, &points);
    const int n = state->settings.dimension;
    std::vector<double> costs(count);
    for (int j = 0; j < count; ++j) costs[j] = cost(&points[static_cast<size_t>(j) * n], n);
    surrogate_tell(state, costs);
    return points;
}

// Batches until the budget is told; returns the best cost.
inline double run(SurrogateState* state, const Cost& cost, long long budget, int k = 1) {
    while (surrogate_evaluations(*state) < budget) {
        step(state, cost, static_cast<int>(std::min<long long>(k, budget - surrogate_evaluations(*state))));
    }
    std::vector<double> best;
    double value = NAN;
    surrogate_best(*state, &best, &value);
    return value;
}

inline bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

inline double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace surrogate_test

#endif
