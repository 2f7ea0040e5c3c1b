// Prints the exact results of seeded phases of the surrogate method (best
// costs and points, the step, refits, a hash of every point and cost and of
// the model's coefficients). scripts/cross_check.sh compares the output of
// the Windows and ARM builds with surrogate_fingerprint.txt, written by the
// native build; the test command compares the native build's own.
//
// The cost functions use only + - * / (cosine from its series), so every
// difference in the output is the method's.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fingerprint_costs.h"
#include "fingerprint_hash.h"
#include "surrogate.h"

namespace {

struct Phase {
    const char* name;
    double (*cost)(const double*, int);
    int n;
    uint64_t seed;
    long long budget;
    int batch;
    double lower, upper;
    int fixed = -1;  // a variable with lower == upper, or none
};

void run(const Phase& phase) {
    SurrogateSettings s;
    s.dimension = phase.n;
    s.lower.assign(phase.n, phase.lower);
    s.upper.assign(phase.n, phase.upper);
    if (phase.fixed >= 0) s.lower[phase.fixed] = s.upper[phase.fixed] = 0.5 * (phase.lower + phase.upper);
    s.budget = phase.budget;
    s.seed = phase.seed;
    SurrogateState state;
    std::string error;
    if (!surrogate_create(s, &state, &error)) {
        std::printf("%s: %s\n", phase.name, error.c_str());
        return;
    }
    BitsHash trace;  // every point and cost
    std::vector<double> points, costs;
    // Halfway the state goes through its record, as a resumed phase would.
    bool reloaded = false;
    while (surrogate_evaluations(state) < phase.budget) {
        if (!reloaded && surrogate_evaluations(state) >= phase.budget / 2) {
            SurrogateState copy;
            if (!surrogate_load_state(surrogate_save_state(state), &copy, &error)) {
                std::printf("reload: %s\n", error.c_str());
            }
            state = copy;
            reloaded = true;
        }
        const int count = surrogate_ask(&state, phase.batch, &points);
        costs.resize(count);
        for (int k = 0; k < count; ++k) {
            const double* x = &points[static_cast<size_t>(k) * phase.n];
            costs[k] = phase.cost(x, phase.n);
            for (int i = 0; i < phase.n; ++i) trace.add(x[i]);
            trace.add(costs[k]);
        }
        surrogate_tell(&state, costs);
    }
    BitsHash model;
    for (double c : state.model.coefficients) model.add(c);
    std::vector<double> best_point;
    double best = 0;
    surrogate_best(state, &best_point, &best);
    std::printf("%s n=%d seed=%" PRIu64 " batch=%d: evals=%lld best=%.17g step=%.17g refits=%lld hash=%016" PRIx64
                " model=%016" PRIx64 "\n  best point",
                phase.name, phase.n, phase.seed, phase.batch, surrogate_evaluations(state), best, state.step,
                state.model.refits, trace.hash, model.hash);
    for (double x : best_point) std::printf(" %.17g", x);
    std::printf("\n");
}

}  // namespace

int main() {
    const Phase phases[] = {
        {"rosenbrock", rosenbrock, 2, 1, 100, 1, -5, 5},
        {"rosenbrock", rosenbrock, 5, 2, 250, 1, -5, 5},
        {"rastrigin", rastrigin, 3, 3, 150, 1, -5.12, 5.12},
        {"rastrigin in batches", rastrigin, 6, 4, 300, 4, -5.12, 5.12},
        {"rastrigin, one variable fixed", rastrigin, 5, 5, 200, 3, -5.12, 5.12, 2},
        {"sphere with NaN and Inf", holes, 4, 6, 200, 2, -5, 5},
        {"rastrigin", rastrigin, 10, 7, 500, 1, -5.12, 5.12},
    };
    for (const Phase& phase : phases) run(phase);
    return 0;
}
