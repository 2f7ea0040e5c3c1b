// Reinforcement: after each batch of draws, every axis favours the interval
// holding the best coordinate and its two neighbours.
#include <cmath>
#include <cstdio>

#include "axis_mass.h"
#include "search.h"

namespace {

constexpr double CENTRE_FACTOR = 1.2;
constexpr double NEIGHBOUR_FACTOR = 1.19;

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

}  // namespace

int reinforce_probabilities(SearchContext* context) {
    for (int i = 0; i < context->dimension; ++i) {
        Axis* axis = context->axes[i];
        const int n = axis->interval_count;
        double* probabilities = axis->probabilities;
        const int k = axis_find_interval(axis, context->best_point[i]);

        if (k > 0) probabilities[k - 1] = probabilities[k - 1] * NEIGHBOUR_FACTOR;
        probabilities[k] = probabilities[k] * CENTRE_FACTOR;
        if (k < n - 1) probabilities[k + 1] = probabilities[k + 1] * NEIGHBOUR_FACTOR;

        const double sum = axis_total_mass(axis);
        if (sum == 0 || std::isnan(sum)) continue;  // left unnormalised, unprinted
        axis_divide_mass(axis, sum);

        if (context->verbosity == 0) print_axis_densities(i, axis);
    }
    return 1;
}
