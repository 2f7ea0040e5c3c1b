// Renormalisation of an axis's probabilities, shared by reinforcement and
// refinement.
#ifndef TARVOMEX_ENGINE_AXIS_MASS_H
#define TARVOMEX_ENGINE_AXIS_MASS_H

#include "search.h"

// Sum of the probabilities, added in index order from 0.
inline double axis_total_mass(const Axis* axis) {
    double sum = 0.0;
    for (int j = 0; j < axis->interval_count; ++j) sum += axis->probabilities[j];
    return sum;
}

// Divides every probability by sum and rebuilds the cumulative table from the
// divided values; cumulative[0] stays as it is.
inline void axis_divide_mass(Axis* axis, double sum) {
    const int n = axis->interval_count;
    double* probabilities = axis->probabilities;
    double* cumulative = axis->cumulative;
    for (int j = 0; j < n; ++j) {
        probabilities[j] = probabilities[j] / sum;
        if (j < n - 1) cumulative[j + 1] = cumulative[j] + probabilities[j];
    }
}

#endif
