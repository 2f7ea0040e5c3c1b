// A run advanced one batch at a time: the loops of run_subdomains and
// search_subdomain, stopped where a batch's points are handed out and
// resumed when their costs come back, so that a caller can evaluate the
// points of several searches together.
#include <cstddef>
#include <cstdlib>

#include "random_stream.h"
#include "search.h"
#include "work_array.h"

namespace {

int conclude(SearchRun* run) {
    run_conclude(run->context);
    run->in_progress = 0;
    return 0;
}

// Starts subdomain cycles from the current counter until one has a batch to
// hand out; a cycle without one is closed at once. Returns in_progress.
int enter_subdomain_cycle(SearchRun* run) {
    SearchContext* context = run->context;
    while (context->subdomain_counter < context->subdomain_limit) {
        run->relative_index = run_relative_index(context);
        if (subdomain_begin(context, &run->cycle, run->initial_lower, run->initial_upper)) {
            run->in_progress = 1;
            return 1;
        }
        subdomain_release(&run->cycle);
        if (!run_close_subdomain_cycle(context, run->initial_lower, run->initial_upper,
                                       run->relative_index)) {
            break;
        }
    }
    return conclude(run);
}

int begin_subdomains(SearchRun* run, SearchContext* context) {
    const int n = context->dimension;
    if (context->keep_restart_best) {
        std::free(context->restart_best_point);  // a context run twice keeps no stale block
        context->restart_best_point = allocate_doubles(n);
    }
    const int batch = context->samples_per_update > 0 ? context->samples_per_update : 0;
    run->costs = allocate_doubles(static_cast<std::size_t>(batch));
    context->subdomain_counter = 0;
    // In progress from here on, also at the boundaries of cycles that end
    // without a batch, where the hook may save the run.
    run->in_progress = 1;
    return enter_subdomain_cycle(run);
}

void hold_bounds(SearchRun* run, SearchContext* context) {
    *run = SearchRun{};
    run->context = context;
    run->initial_lower = allocate_doubles(context->dimension);
    run->initial_upper = allocate_doubles(context->dimension);
}

}  // namespace

int run_start(SearchRun* run, SearchContext* context) {
    hold_bounds(run, context);
    // The initial bounds are the axes as they stand when the run starts.
    for (int i = 0; i < context->dimension; ++i) {
        run->initial_lower[i] = context->axes[i]->lower;
        run->initial_upper[i] = context->axes[i]->upper;
    }
    random_stream_seed(&context->generator, context->seed);
    return begin_subdomains(run, context);
}

int run_start_subdomains(SearchRun* run, SearchContext* context, const double* initial_lower,
                         const double* initial_upper) {
    hold_bounds(run, context);
    copy_vector(context->dimension, initial_lower, run->initial_lower);
    copy_vector(context->dimension, initial_upper, run->initial_upper);
    return begin_subdomains(run, context);
}

const double* run_next_batch(SearchRun* run) {
    if (!run->in_progress) return nullptr;
    run->batch_size = subdomain_draw_batch(run->context, &run->cycle);
    return run->cycle.points;
}

int run_take_costs(SearchRun* run, const double* costs) {
    if (!run->in_progress) return 0;
    SearchContext* context = run->context;
    if (subdomain_take_costs(context, &run->cycle, costs, run->initial_lower, run->initial_upper)) {
        return 1;
    }
    subdomain_release(&run->cycle);
    if (!run_close_subdomain_cycle(context, run->initial_lower, run->initial_upper,
                                   run->relative_index)) {
        return conclude(run);
    }
    return enter_subdomain_cycle(run);
}

int run_resume(SearchRun* run) {
    if (!run->in_progress) return 0;
    SearchContext* context = run->context;
    // The target is the only way out of a closed cycle that leaves the run
    // ending: the closed cycle's best then stands in best_cost, which is
    // otherwise the history's best and above the target.
    if (context->target_cost >= context->best_cost) return conclude(run);
    return enter_subdomain_cycle(run);
}

int run_end(SearchRun* run) {
    subdomain_release(&run->cycle);
    std::free(run->initial_lower);
    std::free(run->initial_upper);
    std::free(run->costs);
    run->initial_lower = nullptr;
    run->initial_upper = nullptr;
    run->costs = nullptr;
    run->in_progress = 0;
    return 1;
}
