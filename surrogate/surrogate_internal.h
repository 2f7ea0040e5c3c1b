// The method's building blocks shared between its source files and the unit
// tests; a caller needs only surrogate.h.
#ifndef TARVOMEX_SURROGATE_SURROGATE_INTERNAL_H
#define TARVOMEX_SURROGATE_SURROGATE_INTERNAL_H

#include <string>
#include <vector>

#include "surrogate.h"

// The method is for expensive costs: a few hundred variables at most.
constexpr int kSurrogateMaxDimension = 1000;
// The inverse's triangle needs 4 (m + N + 1)^2 bytes: 400 MB at the cap.
constexpr long long kSurrogateMaxPoints = 10000;
constexpr int kSurrogateMaxCandidates = 100000;
constexpr int kSurrogateMaxBatch = 10000;

// The step in unit coordinates: it starts at its largest and is halved at
// most six times.
constexpr double kSurrogateStepMax = 0.2;
constexpr double kSurrogateStepMin = 0.2 / 64;
// Successes in a row that double the step.
constexpr int kSurrogateSuccessRun = 3;
// The score weights on the model's value, cycling through a batch and across
// asks (the rest goes to the distance).
constexpr int kSurrogateWeightCount = 4;
constexpr double kSurrogateWeights[kSurrogateWeightCount] = {0.3, 0.5, 0.8, 0.95};
// The model's tolerance at least (fitted values lie in [0, 1]).
constexpr double kSurrogateRefitTolerance = 1e-6;
// A residual that still ranks candidates well enough to wait for a refit.
constexpr double kSurrogateLooseTolerance = 1e-2;
// Steps of iterative refinement before a fit from scratch.
constexpr int kSurrogateRefinements = 4;

inline double surrogate_squared_distance(const double* a, const double* b, int d) {
    double sum = 0;
    for (int i = 0; i < d; ++i) {
        const double t = a[i] - b[i];
        sum += t * t;
    }
    return sum;
}

// initial_design.cpp
// 2 (d + 1) points of a symmetric Latin hypercube in [0, 1]^d, row by row,
// drawn again until [1 X] has full column rank.
std::vector<double> surrogate_initial_design(int dimension, NormalStream* stream);
// True when the rows of [1 X] (points of d values) span d + 1 dimensions.
bool surrogate_affinely_independent(const std::vector<double>& points, int dimension);

// model.cpp
// The fitted values from the costs told (made finite, clipped at their
// median, scaled to [0, 1]).
std::vector<double> surrogate_fit_values(const std::vector<double>& costs);
// Fits the model to every point of the state from scratch; false when the
// system is singular (the model is then not fitted).
bool surrogate_fit(SurrogateState* state);
// Adds the points told after the model's last one, one row and column each,
// and solves for the coefficients: refined once, or refitted from scratch,
// when the residual exceeds the tolerance.
void surrogate_add_points(SurrogateState* state);
// For a loaded state: A from the points and the coefficients from the
// stored inverse with the latest tell's refinement steps, exactly as it left
// them; false when they are not finite.
bool surrogate_refresh(SurrogateState* state);
// The coefficients from the inverse and the values (O(size^2)).
void surrogate_update_coefficients(SurrogateModel* model, int dimension);
// sum a_j b_j in a fixed order (four interleaved partial sums).
double surrogate_dot(const double* a, const double* b, long long count);
// y = A x for the packed symmetric A of the given size.
void surrogate_symmetric_product(const std::vector<double>& packed, long long size, const double* x, double* y);
// Model values and squared distances to the nearest point told of `count`
// points (row by row, d values each). A reference point (or null), from
// which most of the points differ in a few coordinates only, makes their
// distances cheaper.
void surrogate_evaluate(const SurrogateState& state, const double* points, int count, double* values,
                        double* nearest_squared, const double* reference = nullptr);

// candidates.cpp
// The probability of perturbing each coordinate after `evaluations` points.
double surrogate_perturbation_probability(const SurrogateState& state);
// Candidates, row by row: perturbations of the best point, one in ten
// uniform in the cube (all of them before any point is told); at least
// `least` of them.
void surrogate_candidates(SurrogateState* state, int least, std::vector<double>* candidates);
// After a batch: the step doubled after a run of successes, halved after a
// run of failures.
void surrogate_adapt_step(SurrogateState* state, bool improved, int batch);
int surrogate_candidate_count(const SurrogateSettings& settings, int free_dimension);

// select.cpp
// k more points from the candidates, appended to *chosen (which may hold
// points of the batch already, such as the initial design's). Distances to
// the points told and to those in *chosen count; the weights cycle on from
// state->weight_index.
void surrogate_select(SurrogateState* state, const std::vector<double>& candidates, int k,
                      std::vector<double>* chosen);
// The smallest distance to the points told that a chosen point keeps.
double surrogate_min_distance(int dimension);

// ask_tell.cpp
bool surrogate_check_settings(const SurrogateSettings& settings, std::string* error);
// The free variables and the design size of a state's settings.
void surrogate_set_free_variables(SurrogateState* state);
// A unit point of the free variables in the caller's box.
void surrogate_to_box(const SurrogateState& state, const double* unit, double* x);
// The index of the best cost (the CMA-ES's order: -Inf, finite ascending,
// +Inf, NaN; the first of equals), -1 for none.
long long surrogate_best_index(const std::vector<double>& costs);
// Failures in a row that halve the step, for a batch of k points.
int surrogate_failure_run(int free_dimension, int batch);

// state_record.cpp: where each part of a record starts, for the tests that
// damage one field on purpose.
struct SurrogateRecordLayout {
    long long header = 0;      // tag, version, n, free variables, points, pending, fitted
    long long settings = 0;    // lower, upper, budget, candidates, seed
    long long points = 0;      // points x d
    long long costs = 0;
    long long adaptation = 0;  // best, step, successes, failures, weight index
    long long design = 0;      // design points x d (always stored)
    long long pending = 0;     // pending x d
    long long model = 0;       // refits, fitted_at, tolerance, refinements, then the inverse's triangle and the coefficients when fitted
    long long stream = 0;
    long long length = 0;
};
SurrogateRecordLayout surrogate_record_layout(int free_dimension, int design_size, long long points,
                                              long long pending, bool fitted, int dimension);

#endif
