// The problems of the field check; field_peer.py defines the same ones.
// Box [-h, h]^n (h = 10 unless asked otherwise), every run starting at
// (3, ..., 3) with sigma 2; the optimum is at (1, ..., 1) for Rosenbrock and
// at optimum(i) in [-1, 0] for the others, well inside the box.
#ifndef TARVOMEX_BENCH_CMAES_FIELD_PROBLEMS_H
#define TARVOMEX_BENCH_CMAES_FIELD_PROBLEMS_H

#include <cmath>
#include <string>
#include <vector>

#include "orthonormal_rows.h"

namespace field {

inline double optimum(int i) { return -1.0 + 0.25 * (i % 5); }

// Gram-Schmidt on a_ij = sin(1 + 1.3 i + 0.7 j^2), row-major.
inline std::vector<double> rotation(int n) {
    std::vector<double> q(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) q[static_cast<size_t>(i) * n + j] = std::sin(1 + 1.3 * i + 0.7 * j * j);
    }
    orthonormalise_rows(&q, n);
    return q;
}

inline double ellipsoid_of(const std::vector<double>& z) {
    const int n = static_cast<int>(z.size());
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += std::pow(10.0, 6.0 * i / (n - 1)) * z[i] * z[i];
    return sum;
}

// The cost of problem `name` at x.
inline double cost(const std::string& name, const std::vector<double>& q, const double* x, int n) {
    std::vector<double> z(n);
    for (int i = 0; i < n; ++i) z[i] = x[i] - optimum(i);
    if (name == "sphere") {
        double sum = 0;
        for (double v : z) sum += v * v;
        return sum;
    }
    if (name == "ellipsoid") return ellipsoid_of(z);
    if (name == "rotated_ellipsoid") {
        std::vector<double> t(n, 0.0);
        for (int r = 0; r < n; ++r) {
            for (int i = 0; i < n; ++i) t[r] += q[static_cast<size_t>(r) * n + i] * z[i];
        }
        return ellipsoid_of(t);
    }
    if (name == "discus") {
        double sum = 1e6 * z[0] * z[0];
        for (int i = 1; i < n; ++i) sum += z[i] * z[i];
        return sum;
    }
    double sum = 0;  // rosenbrock
    for (int i = 0; i + 1 < n; ++i) {
        const double a = x[i] * x[i] - x[i + 1], b = x[i] - 1;
        sum += 100 * a * a + b * b;
    }
    return sum;
}

}  // namespace field

#endif
