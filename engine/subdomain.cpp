// One subdomain cycle: refinement cycles of reinforcement cycles of draws,
// stopping once the best cost reaches the target.
#include <cstddef>
#include <cstdio>

#include "axis_lookup.h"
#include "random_stream.h"
#include "search.h"
#include "work_array.h"

namespace {

// Ordered and unequal; a NaN on either side counts as no change.
bool costs_differ(double a, double b) { return a < b || a > b; }

bool target_reached(const SearchContext* context) {
    return context->target_cost >= context->best_cost;
}

// One uniform variate per axis, drawn in axis order, gives that axis's
// coordinate.
void draw_point(const SearchContext* context, double* __restrict point) {
    const int n = context->dimension;
    Axis* const* axes = context->axes;
    for (int i = 0; i < n; ++i) {
        point[i] = axis_value_for(axes[i], random_stream_unit(random_stream_next()));
    }
}

int batch_size(const SearchContext* context) {
    return context->samples_per_update > 0 ? context->samples_per_update : 0;
}

// Every point of a batch is drawn before the first is evaluated. A draw
// reads only the axes, which change after the batch, so for a cost function
// that leaves the generator alone (the gateways' bridge puts it back after
// every host call) the points and the order of the generator's values are
// those of drawing each point just before its evaluation; but the engine's
// tables are read once per batch, before the cost function has had the
// chance to push them out of the processor's caches, rather than once after
// each of its calls.
void draw_and_evaluate_batch(SearchContext* context, double* points) {
    const int n = context->dimension;
    const int count = batch_size(context);
    for (int k = 0; k < count; ++k) draw_point(context, points + static_cast<std::size_t>(k) * n);
    context->sample_counter = 0;
    while (context->sample_counter < count) {
        const double* point = points + static_cast<std::size_t>(context->sample_counter) * n;
        const double cost = context->cost_function(context, point);
        context_record_best(context, point, cost);
        context->sample_counter += 1;
    }
}

void print_iteration(const SearchContext* context) {
    std::printf("Iteration %d.%d:\tMinimum=%g\t", context->subdomain_counter,
                context->update_counter, context->best_cost);
    print_vector(context->dimension, context->best_point);
    std::printf("\n");
}

}  // namespace

int search_subdomain(SearchContext* context, const double* initial_lower,
                     const double* initial_upper) {
    if (context->cost_function == nullptr) fatal_error("Cost function not set up");

    const WorkArray points(static_cast<std::size_t>(batch_size(context)) * context->dimension);
    const WorkArray previous_point(context->dimension);  // best point at the last refinement

    // Both are set on the first pass, before any comparison reads them.
    double last_update_cost = 0;
    double last_refinement_cost = 0;

    context->refinement_counter = 0;
    while (context->refinement_counter < context->refinement_limit) {
        context->update_counter = 0;
        while (context->update_counter < context->updates_per_refinement) {
            draw_and_evaluate_batch(context, points.data());
            if (context->verbosity == 0) print_iteration(context);
            if (target_reached(context)) break;
            if (context->update_counter == 0 ||
                costs_differ(context->best_cost, last_update_cost)) {
                last_update_cost = context->best_cost;
                reinforce_probabilities(context);
            }
            context->update_counter += 1;
        }
        if (target_reached(context)) break;

        if (context->refinement_counter == 0 ||
            costs_differ(last_update_cost, last_refinement_cost)) {
            last_refinement_cost = last_update_cost;
            // The absolute subdomain index decides whether the window uses
            // the distance moved since the last refinement.
            refine_all_axes(context, context->subdomain_counter, previous_point.data(),
                            initial_lower, initial_upper);
            copy_vector(context->dimension, context->best_point, previous_point.data());
        }
        context->refinement_counter += 1;
    }
    return 1;
}
