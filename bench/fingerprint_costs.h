// The fingerprint programs' cost functions, and a cosine from + - * / alone
// for them: the C library's cos differs between platforms in the last bit.
#ifndef TARVOMEX_BENCH_FINGERPRINT_COSTS_H
#define TARVOMEX_BENCH_FINGERPRINT_COSTS_H

#include <cmath>

// cos(2 pi t): t reduced to [-1/2, 1/2], then the series to the 30th power.
inline double cos_two_pi(double t) {
    const double r = 2 * 3.14159265358979323846 * (t - std::floor(t + 0.5));
    const double r2 = r * r;
    double term = 1, sum = 1;
    for (int k = 1; k <= 15; ++k) {
        term *= -r2 / ((2 * k - 1) * (2 * k));
        sum += term;
    }
    return sum;
}

// Where each variable's minimum lies, off the box's centre.
inline double shift(int i) { return 0.4 + 0.3 * (i % 3); }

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
    for (int i = 0; i < n; ++i) {
        const double z = x[i] - shift(i);
        sum += z * z - 10 * cos_two_pi(z);
    }
    return sum;
}

// The sphere, NaN on a slab and +Inf on another.
inline double holes(const double* x, int n) {
    if (x[0] > 3) return NAN;
    if (x[1] < -3) return INFINITY;
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += (x[i] - shift(i)) * (x[i] - shift(i));
    return sum;
}

#endif
