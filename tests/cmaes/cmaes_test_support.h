// Test problems and a driver loop for the CMA-ES tests.
#ifndef TARVOMEX_TESTS_CMAES_TEST_SUPPORT_H
#define TARVOMEX_TESTS_CMAES_TEST_SUPPORT_H

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cmaes.h"
#include "cmaes_internal.h"
#include "orthonormal_rows.h"

namespace cmaes_test {

using Cost = std::function<double(const double* x, int n)>;

// An orthogonal matrix (row-major) from Gram-Schmidt on seeded normal deviates.
inline std::vector<double> random_rotation(int n, uint64_t seed) {
    NormalStream stream;
    normal_stream_seed(&stream, seed);
    std::vector<double> q(static_cast<size_t>(n) * n);
    for (double& v : q) v = normal_stream_normal(&stream);
    orthonormalise_rows(&q, n);
    return q;
}

// The optimum of the shifted problems: away from 0 and from the bounds.
inline double optimum(int i) { return 1.0 + 0.37 * ((i * 7) % 5) - 0.5; }

inline std::vector<double> shifted(const double* x, int n) {
    std::vector<double> z(n);
    for (int i = 0; i < n; ++i) z[i] = x[i] - optimum(i);
    return z;
}

inline double ellipsoid_of(const std::vector<double>& z) {
    const int n = static_cast<int>(z.size());
    // 10^(6 i / (n - 1)) with the portable exp, so that every platform runs
    // the same problem.
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double scale = portable_exp((n > 1 ? i / (n - 1.0) : 0.0) * 6 * 2.302585092994045684);
        sum += scale * z[i] * z[i];
    }
    return sum;
}

inline double sphere(const double* x, int n) {
    double sum = 0;
    for (double z : shifted(x, n)) sum += z * z;
    return sum;
}

inline double ellipsoid(const double* x, int n) { return ellipsoid_of(shifted(x, n)); }

inline double discus(const double* x, int n) {
    const std::vector<double> z = shifted(x, n);
    double sum = 1e6 * z[0] * z[0];
    for (int i = 1; i < n; ++i) sum += z[i] * z[i];
    return sum;
}

// Rosenbrock's valley with its optimum at (1, ..., 1).
inline double rosenbrock(const double* x, int n) {
    double sum = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const double a = x[i] * x[i] - x[i + 1], b = x[i] - 1;
        sum += 100 * a * a + b * b;
    }
    return sum;
}

inline double rastrigin(const double* x, int n) {
    double sum = 10.0 * n;
    for (double z : shifted(x, n)) sum += z * z - 10 * std::cos(2 * 3.14159265358979323846 * z);
    return sum;
}

// The ellipsoid in coordinates turned by a fixed rotation.
inline Cost rotated_ellipsoid(int n, uint64_t seed) {
    const std::vector<double> q = random_rotation(n, seed);
    return [q](const double* x, int dim) {
        const std::vector<double> z = shifted(x, dim);
        std::vector<double> turned(dim, 0.0);
        for (int r = 0; r < dim; ++r) {
            for (int i = 0; i < dim; ++i) turned[r] += q[static_cast<size_t>(r) * dim + i] * z[i];
        }
        return ellipsoid_of(turned);
    };
}

inline CmaesSettings box_settings(int n, double low, double high, double start, uint64_t seed) {
    CmaesSettings s;
    s.dimension = n;
    s.lower.assign(n, low);
    s.upper.assign(n, high);
    s.start.assign(n, start);
    s.seed = seed;
    return s;
}

inline CmaesState created(const CmaesSettings& settings) {
    CmaesState state;
    std::string error;
    if (!cmaes_create(settings, &state, &error)) throw std::runtime_error("cmaes_create: " + error);
    return state;
}

// One generation: ask, evaluate, tell. Returns the best cost of it.
inline double step(CmaesState* state, const Cost& cost, std::vector<double>* points_out = nullptr) {
    std::vector<double> points;
    cmaes_ask(state, &points);
    const int n = state->settings.dimension;
    const int lambda = cmaes_population(*state);
    std::vector<double> costs(lambda);
    double best = INFINITY;
    for (int k = 0; k < lambda; ++k) {
        costs[k] = cost(&points[static_cast<size_t>(k) * n], n);
        if (costs[k] < best) best = costs[k];
    }
    cmaes_tell(state, costs);
    if (points_out) *points_out = points;
    return best;
}

// Evaluations until a cost below target, or -1 when the budget runs out.
inline long long evaluations_to(CmaesState* state, const Cost& cost, double target, long long budget) {
    while (state->evaluations < budget) {
        const long long before = state->evaluations;
        if (step(state, cost) < target) return state->evaluations;
        if (state->evaluations == before) return -1;
    }
    return -1;
}

inline bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

inline long long median_of(std::vector<long long> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace cmaes_test

#endif
