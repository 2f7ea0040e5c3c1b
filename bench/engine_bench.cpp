// Time the engine adds per evaluation: whole seeded runs with a cost function
// that costs next to nothing, the target never reached, so every run makes
// its full 2 x 50 x 20 = 2000 evaluations.
#include <benchmark/benchmark.h>

#include <limits>

#include "search.h"

namespace {

constexpr int REFINEMENT_LIMIT = 50;
constexpr int SUBDOMAIN_LIMIT = 20;

// A shifted bowl: cheap, but with a real minimum so that the search narrows,
// reinforces and refines as it would for a user's function.
double cheap_bowl(SearchContext* context, const double* x) {
    double sum = 0;
    for (int i = 0; i < context->dimension; ++i) {
        const double t = x[i] - 0.37;
        sum += t * t;
    }
    return sum;
}

long long run_once(int n, int seed) {
    SearchContext* context = context_create(n, REFINEMENT_LIMIT, SUBDOMAIN_LIMIT,
                                            -std::numeric_limits<double>::infinity());
    for (int i = 0; i < n; ++i) {
        context->axes[i] = axis_create(-5, 5);
        context->axes[i]->precision = 1e-8;
    }
    context->cost_function = cheap_bowl;
    context->seed = seed;
    benchmark::DoNotOptimize(run_search(context));
    context_release(context);
    return 2LL * REFINEMENT_LIMIT * SUBDOMAIN_LIMIT;
}

void report_per_evaluation(benchmark::State& state, long long evaluations, int n) {
    const double per_iteration = static_cast<double>(evaluations) / state.iterations();
    state.counters["evaluations"] = per_iteration;
    // Inverted rates: nanoseconds per evaluation, and per variable too.
    state.counters["ns_per_eval"] = benchmark::Counter(
        per_iteration * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
    state.counters["ns_per_var_eval"] = benchmark::Counter(
        per_iteration * n * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                      benchmark::Counter::kInvert);
}

void BM_engine_run(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    long long evaluations = 0;
    int seed = 1;
    for (auto _ : state) evaluations += run_once(n, seed++);
    report_per_evaluation(state, evaluations, n);
}

BENCHMARK(BM_engine_run)->ArgName("N")->Arg(1)->Arg(2)->Arg(10)->Arg(100)->Arg(1000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
