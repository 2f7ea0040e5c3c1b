// Prints the exact results of seeded CMA-ES phases (best costs, points,
// sigma, a hash of every point and cost), of portable_log / portable_exp
// and of the normal stream. scripts/cross_check.sh compares the output of
// the Windows and ARM builds with cmaes_fingerprint.txt, written by the
// native build; the test command compares the native build's own.
//
// The cost functions use only + - * / (cosine from its series), so every
// difference in the output is the strategy's.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "cmaes.h"
#include "fingerprint_costs.h"
#include "fingerprint_hash.h"

namespace {

double ellipsoid(const double* x, int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double scale = portable_exp((n > 1 ? i / (n - 1.0) : 0.0) * 6 * 2.302585092994045684);
        const double z = x[i] - shift(i);
        sum += scale * z * z;
    }
    return sum;
}

struct Phase {
    const char* name;
    double (*cost)(const double*, int);
    int n;
    uint64_t seed;
    long long budget;
    double lower, upper, start, first_step;
    bool diagonal = false;
    double small_share = 1;
};

void run(const Phase& phase) {
    CmaesSettings s;
    s.dimension = phase.n;
    s.lower.assign(phase.n, phase.lower);
    s.upper.assign(phase.n, phase.upper);
    s.start.assign(phase.n, phase.start);
    s.first_step = phase.first_step;
    s.seed = phase.seed;
    s.diagonal = phase.diagonal;
    s.small_share = phase.small_share;
    CmaesState state;
    std::string error;
    if (!cmaes_create(s, &state, &error)) {
        std::printf("%s: %s\n", phase.name, error.c_str());
        return;
    }
    BitsHash trace;  // every point and cost
    std::vector<double> points, costs, best_point(phase.n);
    double best = INFINITY;
    // Halfway the state goes through its record, as a resumed phase would.
    bool reloaded = false;
    while (state.evaluations < phase.budget) {
        if (!reloaded && state.evaluations >= phase.budget / 2) {
            CmaesState copy;
            if (!cmaes_load_state(cmaes_save_state(state), &copy, &error)) std::printf("reload: %s\n", error.c_str());
            state = copy;
            reloaded = true;
        }
        cmaes_ask(&state, &points);
        const int lambda = cmaes_population(state);
        costs.resize(lambda);
        for (int k = 0; k < lambda; ++k) {
            const double* x = &points[static_cast<size_t>(k) * phase.n];
            costs[k] = phase.cost(x, phase.n);
            for (int i = 0; i < phase.n; ++i) trace.add(x[i]);
            trace.add(costs[k]);
            if (costs[k] < best) {
                best = costs[k];
                best_point.assign(x, x + phase.n);
            }
        }
        cmaes_tell(&state, costs);
    }
    std::printf("%s n=%d seed=%" PRIu64 ": evals=%lld runs=%d regime=%d lambda=%d best=%.17g sigma=%.17g hash=%016" PRIx64
                "\n  best point",
                phase.name, phase.n, phase.seed, state.evaluations, state.runs, state.regime, cmaes_population(state),
                best, state.sigma, trace.hash);
    for (double x : best_point) std::printf(" %.17g", x);
    std::printf("\n  mean");
    for (double m : state.mean) std::printf(" %.17g", m);
    std::printf("\n");
}

}  // namespace

int main() {
    std::printf("portable_log:");
    for (double x : {1e-300, 0.001, 0.3, 0.999, 1.5, 2.0, 10.0, 12345.678, 1e300}) {
        std::printf(" %.17g", portable_log(x));
    }
    std::printf("\nportable_exp:");
    for (double x : {-700.0, -20.0, -1.0, -1e-9, 0.3, 1.0, 2.5, 100.0, 709.0}) std::printf(" %.17g", portable_exp(x));
    std::printf("\nnormal deviates:");
    NormalStream stream;
    normal_stream_seed(&stream, 2024);
    for (int k = 0; k < 8; ++k) std::printf(" %.17g", normal_stream_normal(&stream));
    std::printf("\n");

    const Phase phases[] = {
        {"ellipsoid", ellipsoid, 2, 1, 2000, -5, 5, 3, 0.1},
        {"ellipsoid", ellipsoid, 5, 2, 4000, -5, 5, 3, 0.1},
        {"ellipsoid", ellipsoid, 10, 3, 6000, -5, 5, 3, 0.1},
        {"rosenbrock", rosenbrock, 2, 4, 2000, -5, 5, -2, 0.2},
        {"rosenbrock", rosenbrock, 5, 5, 4000, -5, 5, -2, 0.2},
        {"rosenbrock", rosenbrock, 10, 6, 8000, -5, 5, -2, 0.2},
        {"rastrigin with restarts", rastrigin, 2, 7, 6000, -5.12, 5.12, 3, 0.2},
        {"rastrigin with restarts", rastrigin, 5, 8, 8000, -5.12, 5.12, 3, 0.2},
        {"rastrigin with restarts", rastrigin, 10, 9, 8000, -5.12, 5.12, 3, 0.2},
        {"sphere with NaN and Inf", holes, 5, 10, 3000, -5, 5, 2, 0.3},
        {"diagonal ellipsoid", ellipsoid, 10, 11, 4000, -5, 5, 3, 0.1, true},
        {"diagonal ellipsoid", ellipsoid, 40, 12, 12000, -5, 5, 3, 0.1, true},
        {"diagonal rosenbrock", rosenbrock, 10, 13, 8000, -5, 5, -2, 0.2, true},
        {"diagonal rastrigin with restarts", rastrigin, 5, 14, 8000, -5.12, 5.12, 3, 0.2, true},
        {"diagonal sphere with NaN and Inf", holes, 5, 15, 3000, -5, 5, 2, 0.3, true},
        {"rastrigin, only large restarts", rastrigin, 5, 16, 20000, -5.12, 5.12, 3, 0.2, false, 0},
        {"diagonal rastrigin, share 0.5", rastrigin, 5, 17, 20000, -5.12, 5.12, 3, 0.2, true, 0.5},
    };
    for (const Phase& phase : phases) run(phase);
    return 0;
}
