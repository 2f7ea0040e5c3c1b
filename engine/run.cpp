// The run: subdomain cycles with a five-entry history ordered by cost,
// narrowing or restart between them, and the final choice between the
// history's best and the best kept from abandoned stretches.
#include <cstddef>
#include <cstdio>

#include "search.h"
#include "work_array.h"

namespace {

double* history_entry(SearchContext* context, int j) {
    return context->history_points + static_cast<std::size_t>(j) * context->dimension;
}

void print_point_summary(const char* heading, double cost, int n, const double* point) {
    std::printf(heading, cost);
    for (int i = 0; i < n; ++i) std::printf("%g ", point[i]);
    std::printf("\n\n");
}

// A new result goes after entries of equal cost; with five entries in use,
// the last one is dropped or overwritten.
void file_into_history(SearchContext* context, int k) {
    const int n = context->dimension;
    double* costs = context->history_costs;
    if (k == 0) {
        costs[0] = context->best_cost;
        copy_vector(n, context->best_point, history_entry(context, 0));
        return;
    }
    const int in_use = k + 1 < HISTORY_LENGTH ? k + 1 : HISTORY_LENGTH;
    int pos = in_use - 1;
    for (int j = 0; j <= in_use - 2; ++j) {
        if (!(context->best_cost >= costs[j])) {
            pos = j;
            break;
        }
    }
    for (int j = in_use - 2; j >= pos; --j) {
        copy_vector(n, history_entry(context, j), history_entry(context, j + 1));
        costs[j + 1] = costs[j];
    }
    costs[pos] = context->best_cost;
    copy_vector(n, context->best_point, history_entry(context, pos));
}

void narrow_or_restart(SearchContext* context, const double* initial_lower,
                       const double* initial_upper, int k) {
    if (axes_converged(context)) {
        reset_axes(context, initial_lower, initial_upper);
        if (context->keep_restart_best) {
            record_restart_best(context, history_entry(context, 0), context->history_costs[0]);
        }
    } else {
        narrow_axes(context, initial_lower, initial_upper, k, context->history_points,
                    context->history_costs, 0, 1);
    }
}

// Releases a run's arrays however the loop over its batches is left.
struct RunRelease {
    SearchRun* run;
    ~RunRelease() { run_end(run); }
};

// Evaluates each batch with the context's cost function until the run ends.
void evaluate_batches(SearchRun* run) {
    SearchContext* context = run->context;
    const int n = context->dimension;
    while (const double* points = run_next_batch(run)) {
        for (int k = 0; k < run->batch_size; ++k) {
            const double* point = points + static_cast<std::size_t>(k) * n;
            run->costs[k] = context->cost_function(context, point);
        }
        run_take_costs(run, run->costs);
    }
}

}  // namespace

double run_search(SearchContext* context) {
    SearchRun run = {};
    const RunRelease release = {&run};
    run_start(&run, context);
    evaluate_batches(&run);
    return context->best_cost;
}

int run_subdomains(SearchContext* context, const double* initial_lower,
                   const double* initial_upper) {
    SearchRun run = {};
    const RunRelease release = {&run};
    run_start_subdomains(&run, context, initial_lower, initial_upper);
    evaluate_batches(&run);
    return 1;
}

int run_relative_index(const SearchContext* context) {
    return context->last_restart == 0 ? context->subdomain_counter
                                      : context->subdomain_counter - context->last_restart - 1;
}

int run_close_subdomain_cycle(SearchContext* context, const double* initial_lower,
                              const double* initial_upper, int relative_index) {
    const int k = relative_index;
    if (context->verbosity < 2) {
        std::printf("Subdomain %d: ", k);
        print_point_summary("Minimum cost = %g\nMinimum Point\n", context->best_cost,
                            context->dimension, context->best_point);
    }
    file_into_history(context, k);
    if (context->target_cost >= context->best_cost) {
        if (context->cycle_hook != nullptr) {
            context->cycle_hook(context, context->subdomain_counter + 1);
        }
        return 0;
    }

    // The first cycle of a stretch is continued by the next on the same
    // axes; the guard compares the relative index with the absolute limit.
    if (k > 0 && k != context->subdomain_limit - 1) {
        narrow_or_restart(context, initial_lower, initial_upper, k);
    }
    context->best_cost = context->history_costs[0];
    context->subdomain_counter += 1;
    if (context->cycle_hook != nullptr &&
        context->cycle_hook(context, context->subdomain_counter) != 0) {
        return 0;
    }
    return 1;
}

int run_conclude(SearchContext* context) {
    const int n = context->dimension;
    if (context->verbosity < 2) {
        print_point_summary("Global Minimum cost = %g\nMinimum Point\n",
                            context->history_costs[0], n, history_entry(context, 0));
    }
    const double* best_point = nullptr;
    context->best_cost = run_best_so_far(context, &best_point);
    copy_vector(n, best_point, context->best_point);
    return 1;
}

double run_best_so_far(const SearchContext* context, const double** point) {
    const double history_best = context->history_costs[0];
    if (context->last_restart != 0 && history_best > context->restart_best_cost) {
        *point = context->restart_best_point;
        return context->restart_best_cost;
    }
    *point = context->history_points;
    return history_best;
}
