// One subdomain cycle: refinement cycles of reinforcement cycles of draws,
// stopping once the best cost reaches the target.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "axis_lookup.h"
#include "axis_wide.h"
#include "random_stream.h"
#include "search.h"
#include "work_array.h"

namespace {

// Ordered and unequal; a NaN on either side counts as no change.
bool costs_differ(double a, double b) { return a < b || a > b; }

bool target_reached(const SearchContext* context) {
    return context->target_cost >= context->best_cost;
}

// The generator's values for a batch of `count` points, in the order in
// which drawing the points one after the other takes them: one uniform
// variate per axis, in axis order, point after point.
void draw_variates(SearchContext* context, int count, double* __restrict variates) {
    const std::size_t total = static_cast<std::size_t>(count) * context->dimension;
    RandomStream* const generator = &context->generator;
    // Eight at a time pays from eight values on.
    if (total >= 8 && axis_wide_in_use()) {
        draw_variates_wide(generator, total, variates);
        return;
    }
    for (std::size_t v = 0; v < total; ++v) {
        variates[v] = random_stream_unit(random_stream_next(generator));
    }
}

// Turns each variate into its axis's coordinate, in place, axis by axis:
// every point's coordinate on an axis comes from that axis's tables while
// they are at hand, and the lookups wait on no other axis or generator
// value.
void place_variates(const SearchContext* context, int count, double* __restrict points) {
    const int n = context->dimension;
    Axis* const* axes = context->axes;
    if (axis_wide_in_use()) {
        place_variates_wide(axes, n, count, points);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const Axis* axis = axes[i];
        for (int k = 0; k < count; ++k) {
            double& value = points[static_cast<std::size_t>(k) * n + i];
            value = axis_value_for(axis, value);
        }
    }
}

int batch_size(const SearchContext* context) {
    return context->samples_per_update > 0 ? context->samples_per_update : 0;
}

void print_iteration(const SearchContext* context) {
    std::printf("Iteration %d.%d:\tMinimum=%g\t", context->subdomain_counter,
                context->update_counter, context->best_cost);
    print_vector(context->dimension, context->best_point);
    std::printf("\n");
}

// The end of a refinement cycle's reinforcement cycles: stop at the target,
// otherwise re-partition the axes when the best cost moved since the last
// refinement. Returns 0 when the subdomain cycle ends here.
int end_refinement_cycle(SearchContext* context, SubdomainCycle* cycle,
                         const double* initial_lower, const double* initial_upper) {
    if (target_reached(context)) return 0;
    if (context->refinement_counter == 0 ||
        costs_differ(cycle->last_update_cost, cycle->last_refinement_cost)) {
        cycle->last_refinement_cost = cycle->last_update_cost;
        // The absolute subdomain index decides whether the window uses the
        // distance moved since the last refinement.
        refine_all_axes(context, context->subdomain_counter, cycle->previous_point,
                        initial_lower, initial_upper);
        copy_vector(context->dimension, context->best_point, cycle->previous_point);
    }
    context->refinement_counter += 1;
    return 1;
}

// Enters refinement cycles from the current counter until one has a batch
// to draw. Returns in_progress.
int enter_refinement_cycle(SearchContext* context, SubdomainCycle* cycle,
                           const double* initial_lower, const double* initial_upper) {
    cycle->in_progress = 0;
    while (context->refinement_counter < context->refinement_limit) {
        context->update_counter = 0;
        if (context->update_counter < context->updates_per_refinement) {
            cycle->in_progress = 1;
            break;
        }
        if (!end_refinement_cycle(context, cycle, initial_lower, initial_upper)) break;
    }
    return cycle->in_progress;
}

// Releases a subdomain cycle's arrays however search_subdomain is left.
struct CycleRelease {
    SubdomainCycle* cycle;
    ~CycleRelease() { subdomain_release(cycle); }
};

}  // namespace

int subdomain_begin(SearchContext* context, SubdomainCycle* cycle, const double* initial_lower,
                    const double* initial_upper) {
    if (context->cost_function == nullptr) fatal_error("Cost function not set up");
    cycle->points = allocate_doubles(static_cast<std::size_t>(batch_size(context)) *
                                     context->dimension);
    cycle->previous_point = allocate_doubles(context->dimension);
    // Both are set on the first pass, before any comparison reads them.
    cycle->last_update_cost = 0;
    cycle->last_refinement_cost = 0;
    context->refinement_counter = 0;
    return enter_refinement_cycle(context, cycle, initial_lower, initial_upper);
}

// Every point of a batch is drawn before the first is evaluated. A draw
// reads only the axes, which change after the batch, so the points and the
// order of the generator's values are those of drawing each point just
// before its evaluation; but the engine's tables are read once per batch,
// before the cost function has had the chance to push them out of the
// processor's caches, and the whole batch can go to the cost function in one
// call. The generator's values come first, then their coordinates: the
// generator is one chain of multiplications, and the table lookups between
// its steps would only lengthen it.
int subdomain_draw_batch(SearchContext* context, SubdomainCycle* cycle) {
    const int count = batch_size(context);
    draw_variates(context, count, cycle->points);
    place_variates(context, count, cycle->points);
    return count;
}

int subdomain_take_costs(SearchContext* context, SubdomainCycle* cycle, const double* costs,
                         const double* initial_lower, const double* initial_upper) {
    const int n = context->dimension;
    const int count = batch_size(context);
    context->sample_counter = 0;
    while (context->sample_counter < count) {
        const int k = context->sample_counter;
        context_record_best(context, cycle->points + static_cast<std::size_t>(k) * n, costs[k]);
        context->sample_counter += 1;
    }
    if (context->verbosity == 0) print_iteration(context);
    if (target_reached(context)) {
        cycle->in_progress = 0;
        return 0;
    }
    if (context->update_counter == 0 || costs_differ(context->best_cost, cycle->last_update_cost)) {
        cycle->last_update_cost = context->best_cost;
        reinforce_probabilities(context);
    }
    context->update_counter += 1;
    if (context->update_counter < context->updates_per_refinement) return 1;
    if (!end_refinement_cycle(context, cycle, initial_lower, initial_upper)) {
        cycle->in_progress = 0;
        return 0;
    }
    return enter_refinement_cycle(context, cycle, initial_lower, initial_upper);
}

int subdomain_release(SubdomainCycle* cycle) {
    std::free(cycle->points);
    std::free(cycle->previous_point);
    cycle->points = nullptr;
    cycle->previous_point = nullptr;
    cycle->in_progress = 0;
    return 1;
}

int search_subdomain(SearchContext* context, const double* initial_lower,
                     const double* initial_upper) {
    SubdomainCycle cycle = {};
    const CycleRelease release = {&cycle};
    if (!subdomain_begin(context, &cycle, initial_lower, initial_upper)) return 1;
    const int n = context->dimension;
    const WorkArray costs(static_cast<std::size_t>(batch_size(context)));
    do {
        const int count = subdomain_draw_batch(context, &cycle);
        for (int k = 0; k < count; ++k) {
            const double* point = cycle.points + static_cast<std::size_t>(k) * n;
            costs.data()[k] = context->cost_function(context, point);
        }
    } while (subdomain_take_costs(context, &cycle, costs.data(), initial_lower, initial_upper));
    return 1;
}
