// Time per evaluation of the strategy itself (ask + tell, decompositions
// included) on the sphere, whose own cost is O(n), in the full and the
// diagonal mode at n = 10, 40, 100 and 300. "record" also times what the
// MEX does around each call: load the state from its record before every
// ask and tell and save it after, into and out of one array as the MEX's
// double column (cmaes_save_state_to, cmaes_load_state_from). Each row is the first runs of several
// seeds, each until it ends or its budget is spent, so that every row
// times at least a given number of evaluations.
//   cmaes_speed [MIN_EVALUATIONS_SCALE [N]]   (scale 1 by default, 0.1 for a
//   quick look; N times that dimension alone)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmaes.h"

namespace {

using Clock = std::chrono::steady_clock;

double sphere(const double* x, int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += (x[i] - 0.5) * (x[i] - 0.5);
    return sum;
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Timing {
    double ask = 0, tell = 0, record = 0;
    long long evaluations = 0;
};

// Loads the state from its record, as the MEX does before a call; returns
// the seconds spent.
double through_record(CmaesState* state, std::vector<double>* record) {
    const auto t0 = Clock::now();
    CmaesState loaded;
    std::string error;
    if (!cmaes_load_state_from(record->data(), record->size(), &loaded, &error)) {
        std::printf("%s\n", error.c_str());
        std::exit(1);
    }
    *state = std::move(loaded);
    const auto t1 = Clock::now();
    return seconds(t0, t1);
}

void first_run(int n, bool diagonal, bool record, uint64_t seed, long long budget, Timing* timing) {
    CmaesSettings s;
    s.dimension = n;
    s.lower.assign(n, -5);
    s.upper.assign(n, 5);
    s.start.assign(n, 3);
    s.first_step = 0.2;
    s.seed = seed;
    s.diagonal = diagonal;
    CmaesState state;
    std::string error;
    if (!cmaes_create(s, &state, &error)) {
        std::printf("%s\n", error.c_str());
        std::exit(1);
    }
    std::vector<double> points, costs, saved = cmaes_save_state(state);
    // The MEX hands each record back in a new array; the buffer's capacity
    // is kept here so that the allocator's cost does not drown the copy.
    const auto save = [&state, &saved]() {
        saved.resize(cmaes_state_length(state));
        cmaes_save_state_to(state, saved.data());
    };
    while (state.runs == 1 && state.evaluations < budget) {
        if (record) timing->record += through_record(&state, &saved);
        auto t0 = Clock::now();
        cmaes_ask(&state, &points);
        auto t1 = Clock::now();
        timing->ask += seconds(t0, t1);
        if (record) {
            save();
            const auto t2 = Clock::now();
            timing->record += seconds(t1, t2) + through_record(&state, &saved);
        }
        const int lambda = cmaes_population(state);
        costs.resize(lambda);
        for (int k = 0; k < lambda; ++k) costs[k] = sphere(&points[static_cast<size_t>(k) * n], n);
        t0 = Clock::now();
        cmaes_tell(&state, costs);
        t1 = Clock::now();
        timing->tell += seconds(t0, t1);
        if (record) {
            save();
            timing->record += seconds(t1, Clock::now());
        }
    }
    timing->evaluations += state.evaluations;
}

void measure(int n, bool diagonal, bool record, long long least, long long budget) {
    Timing timing;
    for (uint64_t seed = 1; timing.evaluations < least; ++seed) first_run(n, diagonal, record, seed, budget, &timing);
    const double per = 1e9 / static_cast<double>(timing.evaluations);
    std::printf("%-8s n=%-4d %-9s evaluations=%-8lld ns per evaluation: ask %7.0f  tell %7.0f  record %7.0f  total %7.0f\n",
                diagonal ? "diagonal" : "full", n, record ? "record" : "no record", timing.evaluations,
                per * timing.ask, per * timing.tell, per * timing.record,
                per * (timing.ask + timing.tell + timing.record));
}

}  // namespace

int main(int argc, char** argv) {
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int only = argc > 2 ? std::atoi(argv[2]) : 0;
    const struct {
        int n;
        long long least, budget;  // evaluations timed in all, per first run
    } sizes[] = {{10, 400000, 1000000}, {40, 200000, 200000}, {100, 100000, 50000}, {300, 30000, 15000}};
    for (bool diagonal : {false, true}) {
        for (const auto& size : sizes) {
            if (only && size.n != only) continue;
            for (bool record : {false, true}) {
                measure(size.n, diagonal, record, static_cast<long long>(scale * size.least), size.budget);
            }
        }
    }
    return 0;
}
