// Minimises a C++ cost function with the engine alone, no host involved:
// create the context and axes, set the cost function and seed, run, read the
// best, release.
#include <cstdio>

#include "search.h"

namespace {

// A shifted bowl with a ripple: lowest value 0 at (0.3, -1.2).
double bumpy_bowl(SearchContext* context, const double* x) {
    const double centre[] = {0.3, -1.2};
    double sum = 0;
    for (int i = 0; i < context->dimension; ++i) {
        const double t = x[i] - centre[i];
        sum += t * t + 0.1 * t * t * t * t;
    }
    return sum;
}

}  // namespace

int main() {
    const int n = 2;
    const double lower[n] = {-5, -5};
    const double upper[n] = {5, 5};

    SearchContext* context = context_create(n, /*refinement_limit=*/200, /*subdomain_limit=*/30,
                                            /*target_cost=*/1e-10);
    for (int i = 0; i < n; ++i) {
        context->axes[i] = axis_create(lower[i], upper[i]);
        context->axes[i]->precision = 1e-6;
    }
    context->cost_function = bumpy_bowl;
    context->seed = 7;

    const double cost = run_search(context);
    std::printf("cost %.10g at (%.6g, %.6g)\n", cost, context->best_point[0],
                context->best_point[1]);
    const bool close = cost < 1e-3;
    context_release(context);
    return close ? 0 : 1;
}
