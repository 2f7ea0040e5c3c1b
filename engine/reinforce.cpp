// Reinforcement: after each batch of draws, every axis favours the interval
// holding the best coordinate and its two neighbours.
#include <cmath>
#include <cstdio>

#include "axis_lookup.h"
#include "axis_mass.h"
#include "axis_wide.h"
#include "search.h"

namespace {

void print_axis_densities(int i, const Axis* axis) {
    std::printf("Update axis %d\n", i);
    const int n = axis->interval_count;
    for (int j = 0; j < n; ++j) {
        // The width is shown in single precision; the last interval reports
        // its probability itself.
        const float width =
            j < n - 1 ? static_cast<float>(axis->edges[j + 1] - axis->edges[j]) : 1.0f;
        std::printf("\t%g\t%g\n", axis->edges[j], axis->probabilities[j] / width);
    }
}

// A zero or NaN sum leaves the axis unnormalised, and unprinted.
bool normalisable(double sum) { return !(sum == 0 || std::isnan(sum)); }

// A block of at most AXES_PER_BLOCK consecutive axes, reinforced in three
// steps: scaling, summing, and dividing with the cumulative tables. A block
// whose axes share one interval count is summed side by side, and divided
// side by side when every sum can divide (axis_mass.h). Each test is made
// once per block.
struct AxisBlock {
    int first;
    int count;
    Axis* const* axes;
    bool side_by_side;       // one interval count
    bool divides_in_pairs;   // side by side, and that count even
    bool divides_wide;       // side by side, AXIS_INTERVALS each, eight at a time
    bool all_normalisable;   // set by sum_block
    double sums[AXES_PER_BLOCK];
};

AxisBlock block_at(const SearchContext* context, int first, bool wide) {
    AxisBlock block;
    block.first = first;
    block.count = context->dimension - first < AXES_PER_BLOCK ? context->dimension - first
                                                               : AXES_PER_BLOCK;
    block.axes = context->axes + first;
    block.side_by_side = axes_share_interval_count(block.axes, block.count);
    block.divides_in_pairs = block.side_by_side && block_divides_in_pairs(block.axes, block.count);
    block.divides_wide =
        wide && block.side_by_side && block.axes[0]->interval_count == AXIS_INTERVALS;
    block.all_normalisable = false;
    return block;
}

// Each axis favours the interval holding its coordinate of the best point.
void scale_block(const SearchContext* context, const AxisBlock& block, bool wide) {
    const double* best = context->best_point + block.first;
    if (wide) {
        scale_block_wide(block.axes, block.count, best);
        return;
    }
    for (int b = 0; b < block.count; ++b) {
        axis_scale_around(block.axes[b], axis_interval_holding(block.axes[b], best[b]));
    }
}

void note_normalisable(AxisBlock& block) {
    block.all_normalisable = true;
    for (int b = 0; b < block.count; ++b) {
        block.all_normalisable = block.all_normalisable && normalisable(block.sums[b]);
    }
}

void sum_block(AxisBlock& block) {
    if (block.side_by_side) {
        block_total_mass(block.axes, block.count, block.sums);
    } else {
        for (int b = 0; b < block.count; ++b) block.sums[b] = axis_total_mass(block.axes[b]);
    }
    note_normalisable(block);
}

void divide_block(const AxisBlock& block) {
    if (block.divides_wide && block.all_normalisable) {
        block_divide_mass_wide(block.axes, block.count, block.sums);
        return;
    }
    if (block.divides_in_pairs && block.all_normalisable) {
        block_divide_mass(block.axes, block.count, block.sums);
        return;
    }
    for (int b = 0; b < block.count; ++b) {
        if (normalisable(block.sums[b])) axis_divide_mass(block.axes[b], block.sums[b]);
    }
}

// Divides `current` and sums `next`; in one loop when both are full blocks
// of one interval count (or, dividing eight at a time, when current is full
// and both have AXIS_INTERVALS intervals), so that next's additions run
// while current is divided and its cumulative tables built.
void divide_block_and_sum_next(const AxisBlock& current, AxisBlock& next) {
    if (current.count == AXES_PER_BLOCK && current.divides_wide && current.all_normalisable &&
        next.divides_wide) {
        block_divide_mass_wide_while_summing(current.axes, current.sums, next.axes, next.count,
                                             next.sums);
        note_normalisable(next);
        return;
    }
    if (current.count == AXES_PER_BLOCK && next.count == AXES_PER_BLOCK &&
        current.divides_in_pairs && current.all_normalisable && next.side_by_side &&
        next.axes[0]->interval_count == current.axes[0]->interval_count) {
        block_divide_mass_while_summing(current.axes, current.sums, next.axes, next.sums);
        note_normalisable(next);
        return;
    }
    divide_block(current);
    sum_block(next);
}

void print_block(const AxisBlock& block) {
    for (int b = 0; b < block.count; ++b) {
        if (normalisable(block.sums[b])) print_axis_densities(block.first + b, block.axes[b]);
    }
}

}  // namespace

// Axes are independent of one another, so their steps can interleave: while
// one block is divided, the next is summed, and each block's divisions wait
// on nothing but its own sums. Every axis still gets exactly its own
// operations in its own order, and the trace stays in axis order.
int reinforce_probabilities(SearchContext* context) {
    const int n = context->dimension;
    if (n < 1) return 1;
    const bool wide = axis_wide_in_use();
    AxisBlock current = block_at(context, 0, wide);
    scale_block(context, current, wide);
    sum_block(current);
    for (int next_first = AXES_PER_BLOCK;; next_first += AXES_PER_BLOCK) {
        if (next_first >= n) {
            divide_block(current);
            if (context->verbosity == 0) print_block(current);
            break;
        }
        AxisBlock next = block_at(context, next_first, wide);
        scale_block(context, next, wide);
        divide_block_and_sum_next(current, next);
        if (context->verbosity == 0) print_block(current);
        current = next;
    }
    return 1;
}
