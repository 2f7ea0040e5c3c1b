// Our CMA-ES on the field check's problems: for each problem, dimension and
// seed, the evaluations of the first run until a cost below 1e-8 (-1 when
// the run ends first or the budget runs out), one line each:
//   ours PROBLEM N SEED EVALUATIONS
// Arguments: the number of seeds (11) and the box's half width (10).
// bench/cmaes/run.sh runs it beside field_peer.py and prints the table.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmaes.h"
#include "field_problems.h"

int main(int argc, char** argv) {
    const int seeds = argc > 1 ? std::atoi(argv[1]) : 11;
    const double half_width = argc > 2 ? std::atof(argv[2]) : 10;
    const long long budget = 200000;
    const char* problems[] = {"sphere", "ellipsoid", "rotated_ellipsoid", "rosenbrock", "discus"};
    for (int n : {10, 20}) {
        const std::vector<double> q = field::rotation(n);
        for (const char* problem : problems) {
            for (int seed = 1; seed <= seeds; ++seed) {
                CmaesSettings s;
                s.dimension = n;
                s.lower.assign(n, -half_width);
                s.upper.assign(n, half_width);
                s.start.assign(n, 3);
                s.first_step = 2 / (2 * half_width);  // sigma 2, as the peer's
                s.seed = seed;
                CmaesState state;
                std::string error;
                if (!cmaes_create(s, &state, &error)) {
                    std::fprintf(stderr, "%s\n", error.c_str());
                    return 1;
                }
                long long reached = -1;
                std::vector<double> points, costs;
                while (reached < 0 && state.runs == 1 && state.evaluations < budget) {
                    cmaes_ask(&state, &points);
                    const int lambda = cmaes_population(state);
                    costs.resize(lambda);
                    double best = 1e300;
                    for (int k = 0; k < lambda; ++k) {
                        costs[k] = field::cost(problem, q, &points[static_cast<size_t>(k) * n], n);
                        if (costs[k] < best) best = costs[k];
                    }
                    cmaes_tell(&state, costs);
                    if (best < 1e-8) reached = state.evaluations;
                }
                std::printf("ours %s %d %d %lld\n", problem, n, seed, reached);
            }
        }
    }
    return 0;
}
