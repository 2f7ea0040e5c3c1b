// The state of one search: settings, axes, the phase's best point, the
// history of subdomain results and the best kept across restarts.
#include <cstdlib>

#include "search.h"
#include "work_array.h"

SearchContext* context_create(int dimension, int refinement_limit, int subdomain_limit,
                              double target_cost) {
    auto* context = static_cast<SearchContext*>(allocate_zeroed(1, sizeof(SearchContext)));
    const auto n = static_cast<std::size_t>(dimension);
    context->dimension = dimension;
    context->samples_per_update = 2;
    context->updates_per_refinement = 1;
    context->refinement_limit = refinement_limit;
    context->subdomain_limit = subdomain_limit;
    context->axes = static_cast<Axis**>(allocate_zeroed(n, sizeof(Axis*)));
    context->best_point = allocate_doubles(n);
    context->history_points = allocate_doubles(HISTORY_LENGTH * n);
    context->history_costs = allocate_doubles(HISTORY_LENGTH);
    context->narrowing_factor = 0.35;
    context->verbosity = 2;
    context->subdomain_counter = 0;
    context->target_cost = target_cost;
    context->last_restart = 0;
    context->keep_restart_best = 1;
    return context;
}

int context_release(SearchContext* context) {
    if (context == nullptr || context->dimension < 0) return 0;
    if (context->axes != nullptr) {
        for (int i = 0; i < context->dimension; ++i) {
            if (context->axes[i] != nullptr) axis_release(context->axes[i]);
        }
    }
    std::free(context->axes);
    std::free(context->best_point);
    std::free(context->history_points);
    std::free(context->history_costs);
    std::free(context->restart_best_point);
    context->dimension = -1;
    std::free(context);
    return 1;
}

int context_record_best(SearchContext* context, const double* point, double cost) {
    // The first cost of a phase is taken whatever it is; later ones only
    // when strictly lower, so ties keep the earlier point.
    if (context->has_best == 0) {
        context->has_best = 1;
        context->best_cost = cost;
        copy_vector(context->dimension, point, context->best_point);
    } else if (context->best_cost > cost) {
        context->best_cost = cost;
        copy_vector(context->dimension, point, context->best_point);
    }
    return 1;
}
