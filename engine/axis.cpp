// One variable's range and its piecewise-constant distribution.
#include <cstdlib>

#include "axis_lookup.h"
#include "search.h"
#include "work_array.h"

namespace {

// An axis and its three tables live in one block, the tables right after
// the record: one allocation per axis instead of four, and the tables that
// a search walks through on every draw lie next to one another.
struct AxisBlock {
    Axis axis;
    double tables[3 * AXIS_INTERVALS];
};
static_assert(sizeof(Axis) % alignof(double) == 0, "the tables follow the record directly");

}  // namespace

Axis* axis_create(double lower, double upper) {
    auto* block = static_cast<AxisBlock*>(allocate_zeroed(1, sizeof(AxisBlock)));
    Axis* axis = &block->axis;
    axis->edges = block->tables;
    axis->probabilities = block->tables + AXIS_INTERVALS;
    axis->cumulative = block->tables + 2 * AXIS_INTERVALS;
    axis->precision = 1e-8;
    axis_reset(axis, lower, upper);
    return axis;
}

int axis_reset(Axis* axis, double lower, double upper) {
    axis->state = 1;
    axis->lower = lower;
    axis->upper = upper;
    axis->interval_count = AXIS_INTERVALS;
    // Equal intervals of equal mass; written as j * width and j * p so that
    // every build rounds the same way.
    const double width = (upper - lower) / AXIS_INTERVALS;
    const double p = 1.0 / AXIS_INTERVALS;
    for (int j = 0; j < AXIS_INTERVALS; ++j) {
        axis->edges[j] = lower + j * width;
        axis->probabilities[j] = p;
        axis->cumulative[j] = j * p;
    }
    return 1;
}

int axis_release(Axis* axis) {
    if (axis == nullptr || axis->state < 0 || axis->interval_count == 0) return 0;
    axis->state = -1;
    // The record is the block's first member, so its address is the block's.
    std::free(axis);
    return 1;
}

int axis_find_interval(const Axis* axis, double x) { return axis_interval_holding(axis, x); }

double axis_sample(const Axis* axis, double u) { return axis_value_for(axis, u); }
