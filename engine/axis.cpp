// One variable's range and its piecewise-constant distribution.
#include <cstdlib>

#include "axis_lookup.h"
#include "search.h"
#include "work_array.h"

Axis* axis_create(double lower, double upper) {
    auto* axis = static_cast<Axis*>(allocate_zeroed(1, sizeof(Axis)));
    axis->state = 1;
    axis->lower = lower;
    axis->upper = upper;
    axis->interval_count = AXIS_INTERVALS;
    axis->edges = allocate_doubles(AXIS_INTERVALS);
    axis->probabilities = allocate_doubles(AXIS_INTERVALS);
    axis->cumulative = allocate_doubles(AXIS_INTERVALS);

    // Equal intervals of equal mass; written as j * width and j * p so that
    // every build rounds the same way.
    const double width = (upper - lower) / AXIS_INTERVALS;
    const double p = 1.0 / AXIS_INTERVALS;
    for (int j = 0; j < AXIS_INTERVALS; ++j) {
        axis->edges[j] = lower + j * width;
        axis->probabilities[j] = p;
        axis->cumulative[j] = j * p;
    }
    axis->precision = 1e-8;
    return axis;
}

int axis_release(Axis* axis) {
    if (axis == nullptr || axis->state < 0 || axis->interval_count == 0) return 0;
    std::free(axis->edges);
    std::free(axis->probabilities);
    std::free(axis->cumulative);
    axis->state = -1;
    std::free(axis);
    return 1;
}

int axis_find_interval(const Axis* axis, double x) { return axis_interval_holding(axis, x); }

double axis_sample(const Axis* axis, double u) { return axis_value_for(axis, u); }
