// The method makes progress with few evaluations: at 50 per variable its
// median best over seeds clearly beats uniform random search of the same
// budget on a sphere, Rosenbrock's valley and the multimodal Rastrigin
// function, and a batched run does about as well as one point at a time.
#include <gtest/gtest.h>

#include <cmath>

#include "surrogate_test_support.h"

using namespace surrogate_test;

namespace {

double random_search(const Cost& cost, int n, long long budget, uint64_t seed) {
    NormalStream stream;
    normal_stream_seed(&stream, 1000 + seed);
    std::vector<double> x(n);
    double best = INFINITY;
    for (long long e = 0; e < budget; ++e) {
        for (double& v : x) v = -5 + 10 * normal_stream_uniform(&stream);
        best = std::min(best, cost(x.data(), n));
    }
    return best;
}

struct ProgressCase {
    const char* name;
    Cost cost;
    double most;  // the method's median at most this fraction of random search's
};

// The margins are several times what the runs show (at n = 5 the sphere
// ends near 1e-3 against 3, Rosenbrock near 2 against 300, Rastrigin near
// 20 against 34): losing the model or the step's adaptation fails them.
const ProgressCase kCases[] = {
    {"sphere", sphere, 0.01},
    {"rosenbrock", rosenbrock, 0.1},
    {"rastrigin", rastrigin, 0.8},
};

TEST(Progress, BeatsRandomSearchAtFiftyEvaluationsPerVariable) {
    for (int n : {2, 5, 10}) {
        for (const ProgressCase& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + ", n = " + std::to_string(n));
            const long long budget = 50LL * n;
            std::vector<double> ours, random;
            for (uint64_t seed = 1; seed <= 5; ++seed) {
                SurrogateState state = created(box_settings(n, -5, 5, budget, seed));
                ours.push_back(run(&state, c.cost, budget));
                random.push_back(random_search(c.cost, n, budget, seed));
            }
            EXPECT_LT(median_of(ours), c.most * median_of(random))
                << "median " << median_of(ours) << " against random search's " << median_of(random);
        }
    }
}

// Batches of 5 at n = 5: the same budget gets within a small factor of one
// point at a time and still far below random search.
TEST(Progress, BatchesKeepMostOfTheProgress) {
    const int n = 5;
    const long long budget = 250;
    for (const ProgressCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<double> single, batched, random;
        for (uint64_t seed = 1; seed <= 5; ++seed) {
            SurrogateState one = created(box_settings(n, -5, 5, budget, seed));
            single.push_back(run(&one, c.cost, budget));
            SurrogateState five = created(box_settings(n, -5, 5, budget, seed));
            batched.push_back(run(&five, c.cost, budget, 5));
            random.push_back(random_search(c.cost, n, budget, seed));
        }
        EXPECT_LT(median_of(batched), c.most * median_of(random));
        EXPECT_LT(median_of(batched), 30 * median_of(single) + 1e-6);
    }
}

}  // namespace
