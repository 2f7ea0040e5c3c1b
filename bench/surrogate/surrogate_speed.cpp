// Time per evaluation of the surrogate method itself: asks of one point and
// their tells, at N = 2, 10 and 20 variables after 10, 100 and 100 N points
// told (states prepared once on the Rastrigin function; each iteration runs
// kSteps steps from a copy of the prepared state, the copy untimed, so that
// refits count as often as they come). eval_s is the time per evaluation,
// in seconds (m: milli, u: micro).
// "refit" times a fit from scratch of the same states, which the method
// makes only when an updated inverse has lost its accuracy.
//   surrogate_speed [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "problems.h"
#include "surrogate.h"
#include "surrogate_internal.h"

namespace {

constexpr int kSteps = 10;

// Budget 100 N: the perturbation probability of a phase of that length.
const SurrogateState& prepared(int n, long long points) {
    static std::map<std::pair<int, long long>, SurrogateState> states;
    auto found = states.find({n, points});
    if (found != states.end()) return found->second;
    SurrogateSettings s;
    s.dimension = n;
    s.lower.assign(n, -5);
    s.upper.assign(n, 5);
    s.budget = 100LL * n + 100;
    s.seed = 1;
    SurrogateState state;
    std::string error;
    surrogate_create(s, &state, &error);
    std::vector<double> x;
    while (surrogate_evaluations(state) < points) {
        surrogate_ask(&state, 1, &x);
        surrogate_tell(&state, {surrogate_problems::rastrigin(x.data(), n)});
    }
    return states.emplace(std::make_pair(n, points), std::move(state)).first->second;
}

void step(benchmark::State& bench) {
    const int n = static_cast<int>(bench.range(0));
    const long long points = bench.range(1) ? bench.range(1) : 100LL * n;
    const SurrogateState& start = prepared(n, points);
    std::vector<double> x;
    long long refits = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        SurrogateState state = start;
        bench.ResumeTiming();
        for (int k = 0; k < kSteps; ++k) {
            surrogate_ask(&state, 1, &x);
            surrogate_tell(&state, {surrogate_problems::rastrigin(x.data(), n)});
        }
        refits += state.model.refits - start.model.refits;
        benchmark::DoNotOptimize(state.model.coefficients.data());
    }
    bench.counters["points"] = static_cast<double>(points);
    bench.counters["refits"] = static_cast<double>(refits);
    bench.counters["eval_s"] = benchmark::Counter(static_cast<double>(bench.iterations()) * kSteps,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void refit(benchmark::State& bench) {
    const int n = static_cast<int>(bench.range(0));
    const long long points = bench.range(1) ? bench.range(1) : 100LL * n;
    const SurrogateState& start = prepared(n, points);
    for (auto _ : bench) {
        bench.PauseTiming();
        SurrogateState state = start;
        bench.ResumeTiming();
        benchmark::DoNotOptimize(surrogate_fit(&state));
    }
    bench.counters["points"] = static_cast<double>(points);
}

// (N, points); 0 points for 100 N.
void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {2, 10, 20}) {
        for (long long points : {10LL, 100LL, 0LL}) b->Args({n, points});
    }
}

}  // namespace

BENCHMARK(step)->Apply(sizes)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(refit)->Args({2, 0})->Args({10, 0})->Args({20, 0})->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
