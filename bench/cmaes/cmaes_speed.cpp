// Time per evaluation of the strategy itself (ask + tell, decompositions
// included) on the sphere, whose own cost is O(n): the first run of a phase
// at n = 10, 100 and 300, until it ends or the evaluation budget is spent.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cmaes.h"

namespace {

double sphere(const double* x, int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += (x[i] - 0.5) * (x[i] - 0.5);
    return sum;
}

void measure(int n, long long budget) {
    CmaesSettings s;
    s.dimension = n;
    s.lower.assign(n, -5);
    s.upper.assign(n, 5);
    s.start.assign(n, 3);
    s.first_step = 0.2;
    s.seed = 1;
    CmaesState state;
    std::string error;
    if (!cmaes_create(s, &state, &error)) {
        std::printf("%s\n", error.c_str());
        return;
    }
    std::vector<double> points, costs;
    double ask_seconds = 0, tell_seconds = 0, best = 1e300;
    using clock = std::chrono::steady_clock;
    while (state.runs == 1 && state.evaluations < budget) {
        const auto t0 = clock::now();
        cmaes_ask(&state, &points);
        const auto t1 = clock::now();
        const int lambda = cmaes_population(state);
        costs.resize(lambda);
        for (int k = 0; k < lambda; ++k) {
            costs[k] = sphere(&points[static_cast<size_t>(k) * n], n);
            if (costs[k] < best) best = costs[k];
        }
        const auto t2 = clock::now();
        cmaes_tell(&state, costs);
        const auto t3 = clock::now();
        ask_seconds += std::chrono::duration<double>(t1 - t0).count();
        tell_seconds += std::chrono::duration<double>(t3 - t2).count();
    }
    const double evaluations = static_cast<double>(state.evaluations);
    std::printf("n=%-4d lambda=%-3d evaluations=%-7lld best=%.2e  ns per evaluation: ask %.0f, tell %.0f, total %.0f\n",
                n, state.default_lambda, state.evaluations, best, 1e9 * ask_seconds / evaluations,
                1e9 * tell_seconds / evaluations, 1e9 * (ask_seconds + tell_seconds) / evaluations);
}

}  // namespace

int main() {
    measure(10, 1000000);
    measure(100, 200000);
    measure(300, 60000);
    return 0;
}
