// The strategy's building blocks shared between its source files and the
// unit tests; the gateway needs only cmaes.h.
#ifndef TARVOMEX_CMAES_CMAES_INTERNAL_H
#define TARVOMEX_CMAES_CMAES_INTERNAL_H

#include <string>
#include <vector>

#include "cmaes.h"

// Larger problems would need gigabytes for C and B alone.
constexpr int kCmaesMaxDimension = 10000;
// The stagnation test looks back at most this many generations.
constexpr int kCmaesStagnationMaxWindow = 20000;
// The histories keep up to twice the stagnation window, then drop the oldest
// half at once, so that trimming costs O(1) per generation.
constexpr int kCmaesHistoryLimit = 2 * kCmaesStagnationMaxWindow;

// parameters.cpp
int cmaes_default_lambda(int dimension);
// The largest population a restart may have: the doubling stops there, so
// that a long phase cannot ask for more memory than a few hundred megabytes.
int cmaes_max_population(int dimension);
// diagonal: the learning rates of the diagonal mode.
CmaesParameters cmaes_parameters(int dimension, int lambda, bool diagonal = false);
// Generations after which a run ends regardless.
long long cmaes_max_generations(int dimension, int lambda);
// Evaluations of a run between two decompositions of C.
double cmaes_decomposition_gap(const CmaesParameters& parameters, int dimension);
bool cmaes_check_settings(const CmaesSettings& settings, std::string* error);

// sample.cpp
// A unit-cube coordinate mirrored into [0, 1] (reflection with period 2).
double cmaes_mirror_unit(double u);
// The point of the box for a mirrored unit coordinate.
double cmaes_to_box(double unit, double lower, double upper);

// update.cpp
// Indices of the costs from best to worst: -Inf, finite ascending, +Inf,
// NaN; ties keep their order.
void cmaes_rank(const std::vector<double>& costs, std::vector<int>* order);
// True when a ranks strictly before b in that order.
bool cmaes_cost_before(double a, double b);

// decompose.cpp
// B and D from C, eigenpairs in ascending order of eigenvalue; in the
// diagonal mode D = sqrt(C) alone, in the variables' order.
void cmaes_decompose(CmaesState* state);

// stop.cpp
// C_ii, in either mode.
inline double cmaes_variance(const CmaesState& s, int i) {
    return s.settings.diagonal ? s.covariance[i]
                               : s.covariance[static_cast<size_t>(i) * s.settings.dimension + i];
}

// The reason the current run ends after this generation, or CMAES_RUNNING;
// sorted_costs are the generation's costs in rank order.
int cmaes_stop_test(const CmaesState& state, const std::vector<double>& sorted_costs);

// restarts.cpp
// A fresh run: paths zero, C = B = I, the histories empty.
void cmaes_begin_run(CmaesState* state, int regime, int lambda,
                     const std::vector<double>& mean, double sigma);
// Books the ended run's evaluations to its regime and begins the next run.
void cmaes_begin_next_run(CmaesState* state);

// state_record.cpp: where each part of a record starts, for the tests that
// damage one field on purpose.
struct CmaesRecordLayout {
    long long header = 0;        // tag, version, n, lambda, asked, history length, diagonal
    long long settings = 0;
    long long run = 0;           // regime, mean, sigma, start_sigma
    long long paths = 0;
    long long covariance = 0;    // n x n, or n in the diagonal mode
    long long eigenvectors = 0;  // n x n, or none in the diagonal mode
    long long axis_lengths = 0;  // n, or none in the diagonal mode (D follows from C)
    long long counters = 0;      // generation, decomposed_at, run_evaluations
    long long steps = 0;         // only when asked
    long long step_norms = 0;
    long long best_history = 0;
    long long median_history = 0;
    long long restarts = 0;      // stop_reason, runs, large_runs, budgets, evaluations
    long long stream = 0;
    long long length = 0;
};
CmaesRecordLayout cmaes_record_layout(int dimension, int lambda, bool asked, long long history,
                                      bool diagonal = false);

#endif
