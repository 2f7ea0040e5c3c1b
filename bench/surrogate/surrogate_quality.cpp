// Quality check: the surrogate method beside our CMA-ES (cmaes/) and
// uniform random search, on the problems of problems.h, at budgets of 10,
// 20, 50 and 100 evaluations per variable. Each cell is the median over the
// seeds of the best cost within the budget; the surrogate runs one phase per
// budget (its perturbation schedule depends on it), the CMA-ES starts at the
// box's centre with sigma a fifth of the range and restarts as it does in
// tarvomin.
//   surrogate_quality [SEEDS [N...]]   (11 seeds, N = 2 5 10 20 by default)
// Prints one markdown row per problem and N; PROBLEMS=name,name,... in the
// environment picks some problems only (to run several processes at once).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmaes.h"
#include "problems.h"
#include "surrogate.h"

namespace {

using surrogate_problems::Problem;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double surrogate_best(const Problem& p, int n, long long budget, uint64_t seed) {
    SurrogateSettings s;
    s.dimension = n;
    s.lower.assign(n, p.lower);
    s.upper.assign(n, p.upper);
    s.budget = budget;
    s.seed = seed;
    SurrogateState state;
    std::string error;
    if (!surrogate_create(s, &state, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    std::vector<double> points;
    while (surrogate_evaluations(state) < budget) {
        surrogate_ask(&state, 1, &points);
        surrogate_tell(&state, {p.cost(points.data(), n)});
    }
    double best = 0;
    surrogate_best(state, &points, &best);
    return best;
}

double cmaes_best(const Problem& p, int n, long long budget, uint64_t seed) {
    CmaesSettings s;
    s.dimension = n;
    s.lower.assign(n, p.lower);
    s.upper.assign(n, p.upper);
    s.start.assign(n, 0.5 * (p.lower + p.upper));
    s.first_step = 0.2;
    s.seed = seed;
    CmaesState state;
    std::string error;
    if (!cmaes_create(s, &state, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    std::vector<double> points, costs;
    double best = INFINITY;
    long long used = 0;
    while (used < budget) {
        cmaes_ask(&state, &points);
        const int lambda = cmaes_population(state);
        costs.resize(lambda);
        for (int k = 0; k < lambda; ++k) {
            costs[k] = p.cost(&points[static_cast<size_t>(k) * n], n);
            if (used++ < budget) best = std::min(best, costs[k]);
        }
        cmaes_tell(&state, costs);
    }
    return best;
}

double random_best(const Problem& p, int n, long long budget, uint64_t seed) {
    NormalStream stream;
    normal_stream_seed(&stream, seed);
    std::vector<double> x(n);
    double best = INFINITY;
    for (long long e = 0; e < budget; ++e) {
        for (double& v : x) v = p.lower + (p.upper - p.lower) * normal_stream_uniform(&stream);
        best = std::min(best, p.cost(x.data(), n));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int seeds = argc > 1 ? std::atoi(argv[1]) : 11;
    std::vector<int> dimensions;
    for (int a = 2; a < argc; ++a) dimensions.push_back(std::atoi(argv[a]));
    if (dimensions.empty()) dimensions = {2, 5, 10, 20};
    const int per_variable[] = {10, 20, 50, 100};
    for (int n : dimensions) {
        for (const Problem& p : surrogate_problems::kProblems) {
            const char* only = std::getenv("PROBLEMS");
            if (only && !std::strstr(only, p.name)) continue;
            std::printf("| %s | %d |", p.name, n);
            for (int b : per_variable) {
                const long long budget = static_cast<long long>(b) * n;
                std::vector<double> ours, cmaes, random;
                for (int seed = 1; seed <= seeds; ++seed) {
                    ours.push_back(surrogate_best(p, n, budget, seed));
                    cmaes.push_back(cmaes_best(p, n, budget, seed));
                    random.push_back(random_best(p, n, budget, seed));
                }
                std::printf(" %.3g / %.3g / %.3g |", median(ours), median(cmaes), median(random));
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
}
