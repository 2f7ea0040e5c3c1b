// A cosine from + - * / alone, for the fingerprint programs' cost
// functions: the C library's cos differs between platforms in the last bit.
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

#endif
