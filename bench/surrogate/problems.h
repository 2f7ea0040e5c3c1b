// The test problems of the surrogate method's quality check and unit tests:
// each with its box, the optimum well inside it and away from the centre.
#ifndef TARVOMEX_BENCH_SURROGATE_PROBLEMS_H
#define TARVOMEX_BENCH_SURROGATE_PROBLEMS_H

#include <cmath>

namespace surrogate_problems {

constexpr double kPi = 3.14159265358979323846;

// The optimum of the shifted problems in [-5, 5].
inline double optimum(int i) { return 1.3 - 0.61 * (i % 4); }

inline double sphere(const double* x, int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += (x[i] - optimum(i)) * (x[i] - optimum(i));
    return sum;
}

// Axis scales from 1 to 10^6.
inline double ellipsoid(const double* x, int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double z = x[i] - optimum(i);
        sum += std::pow(10.0, n > 1 ? 6.0 * i / (n - 1) : 0.0) * z * z;
    }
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

// Many regular local minima on a bowl.
inline double rastrigin(const double* x, int n) {
    double sum = 10.0 * n;
    for (int i = 0; i < n; ++i) {
        const double z = x[i] - optimum(i);
        sum += z * z - 10 * std::cos(2 * kPi * z);
    }
    return sum;
}

// In [-500, 500]: the best local minima far from each other, the global one
// near a corner (420.97 in every variable), 0 there.
inline double schwefel(const double* x, int n) {
    double sum = 418.9828872724339 * n;
    for (int i = 0; i < n; ++i) sum -= x[i] * std::sin(std::sqrt(std::fabs(x[i])));
    return sum;
}

struct Problem {
    const char* name;
    double (*cost)(const double*, int);
    double lower, upper;
};

constexpr Problem kProblems[] = {
    {"sphere", sphere, -5, 5},         {"ellipsoid", ellipsoid, -5, 5}, {"rosenbrock", rosenbrock, -5, 5},
    {"rastrigin", rastrigin, -5, 5}, {"schwefel", schwefel, -500, 500},
};

}  // namespace surrogate_problems

#endif
