// Between subdomain cycles: narrowing the box around the history's best, or,
// once every axis has shrunk to its resolution, restarting on the initial
// bounds with the abandoned stretch's best kept aside.
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "search.h"

namespace {

double history_value(const double* history_points, int entry, int n, int i) {
    return history_points[static_cast<std::size_t>(entry) * n + i];
}

}  // namespace

int axes_converged(const SearchContext* context) {
    for (int i = 0; i < context->dimension; ++i) {
        const Axis* axis = context->axes[i];
        if (!(axis->precision >= axis->upper - axis->lower)) return 0;
    }
    return 1;
}

int reset_axes(SearchContext* context, const double* initial_lower, const double* initial_upper) {
    for (int i = 0; i < context->dimension; ++i) {
        axis_reset(context->axes[i], initial_lower[i], initial_upper[i]);
    }
    context->has_best = 0;
    return 1;
}

int record_restart_best(SearchContext* context, const double* point, double cost) {
    if (context->last_restart == 0 || cost < context->restart_best_cost || std::isnan(cost) ||
        std::isnan(context->restart_best_cost)) {
        context->restart_best_cost = cost;
        copy_vector(context->dimension, point, context->restart_best_point);
    }
    context->last_restart = context->subdomain_counter;
    return 1;
}

double trend_estimate(int i, int k, int n, const double* history_points,
                      const double* history_costs) {
    if (k < 5) return 0;
    const double worst = history_costs[HISTORY_LENGTH - 1];
    double S = 0;
    for (int j = 0; j < HISTORY_LENGTH; ++j) S += worst - history_costs[j];

    // Entries weigh by how far their cost lies below the worst entry's.
    double trend = 0;
    for (int j = 0; j < HISTORY_LENGTH; ++j) {
        const double weight = (S == 0 || std::isnan(S)) ? 0.2 : (worst - history_costs[j]) / S;
        trend += history_value(history_points, j, n, i) * weight;
    }
    return trend;
}

int narrow_axes(SearchContext* context, const double* initial_lower, const double* initial_upper,
                int k, const double* history_points, const double* history_costs, int a, int b) {
    const int n = context->dimension;
    if (context->verbosity < 2) std::printf("Narrowing down\n");
    for (int i = 0; i < n; ++i) {
        const Axis* axis = context->axes[i];
        const double centre = history_value(history_points, a, n, i);

        double w = (axis->upper - axis->lower) * context->narrowing_factor;
        if (k >= 5) {
            const double g =
                2 * std::fabs(trend_estimate(i, k, n, history_points, history_costs) - centre);
            if (w < g) w = g;
        }
        const double spread = 1.5 * std::fabs(history_value(history_points, a, n, i) -
                                              history_value(history_points, b, n, i));
        if (w < spread) w = spread;

        // Crossing the lower bound slides the window up at full width;
        // crossing the upper bound only cuts it.
        double new_lower = centre - w;
        double new_upper;
        if (initial_lower[i] > new_lower) {
            new_lower = initial_lower[i];
            new_upper = new_lower + 2 * w;
        } else {
            new_upper = centre + w;
        }
        if (initial_upper[i] < new_upper) new_upper = initial_upper[i];

        if (context->verbosity < 2) {
            std::printf("\t%d\t(%g)\t%g\t%g\t%g\n", i, centre, new_lower, new_upper,
                        new_upper - new_lower);
        }
        // Laid anew in the axis's own memory, keeping its resolution.
        axis_reset(context->axes[i], new_lower, new_upper);
    }
    if (context->verbosity < 2) std::printf("\n");
    context->has_best = 0;
    return 1;
}
