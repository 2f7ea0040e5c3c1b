// Cost shapes that the fingerprint and the run-state check share, so that
// both programs search exactly the same functions.
#ifndef TARVOMEX_BENCH_SHAPES_H
#define TARVOMEX_BENCH_SHAPES_H

using Shape = double (*)(const double* x, int n);

// Shifted, unevenly weighted bowl.
inline double bowl(const double* x, int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double t = x[i] - (0.37 + 0.11 * i);
        sum += t * t * (1 + i / (n + 1.0));
    }
    return sum;
}

// Curved valley with coupled neighbours.
inline double valley(const double* x, int n) {
    double sum = (1 - x[0]) * (1 - x[0]);
    for (int i = 0; i + 1 < n; ++i) {
        const double t = x[i + 1] - x[i] * x[i];
        sum += 100 * t * t + (1 - x[i + 1]) * (1 - x[i + 1]);
    }
    return sum;
}

#endif
