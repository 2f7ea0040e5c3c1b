// tarvomin's radial-basis surrogate method for expensive costs: host-free,
// ask/tell, for budgets of tens to a hundred evaluations per variable.
//
// The caller owns the loop, as with the CMA-ES (cmaes/): surrogate_ask hands
// out a batch of k points, the caller evaluates them however it likes and
// surrogate_tell takes their costs back in the same order. The whole state is
// the plain record SurrogateState, which surrogate_save_state and
// surrogate_load_state turn into doubles and back, bit for bit, so that a
// phase can stop after any tell (or with an ask pending) and go on in another
// process with the same points.
//
// Written from the published descriptions (the cubic radial basis with a
// linear tail and its bordered interpolation system; the stochastic
// radial-basis method's candidates scored by model value and distance with
// cycling weights; its dimension-aware variant's perturbation of a random
// subset of coordinates whose probability falls with the evaluations spent
// and its step adapted by runs of successes and failures):
//   initial_design.cpp  2(N + 1) points of a symmetric Latin hypercube
//   model.cpp           the interpolant: fitted from scratch, or updated by
//                       one row and column of its inverse per point, with a
//                       refit when the update loses accuracy
//   candidates.cpp      perturbations of the best point and uniform points,
//                       the perturbation probability and the step's
//                       adaptation
//   select.cpp          a batch chosen from the candidates by score, kept
//                       apart from each other and from the points evaluated
//   ask_tell.cpp        surrogate_create, surrogate_ask, surrogate_tell
//   state_record.cpp    the state as doubles and back
// The generator is the CMA-ES's (xoshiro256**, cmaes.h), a stream of the
// phase's own.
//
// Coordinates: the method works in the unit cube, each free variable's range
// scaled to [0, 1]; a variable with lower == upper is fixed at its bound and
// left out of the model. Every point handed out lies in the box.
//
// Costs: the model is fitted to the costs told, with NaN and +Inf replaced by
// the largest finite cost seen and -Inf by the smallest (none finite: all
// zero), then every value above their median lowered to the median, as the
// published method suggests against the wild swings of an interpolant
// through a few very large costs. The best point is the lowest cost told,
// -Inf lowest, NaN never best.
//
// Cost of a step with m points told: O(m^2) for the model's update and
// O(candidates m N) at most for the candidates' scores (O(candidates m) for
// candidates that move a few coordinates of the best point); about 11 ms at
// N = 20 and 2000 points (bench/surrogate/results.md). Memory 8 (m + N + 1)^2
// bytes for the system's and its inverse's triangles (33 MB there).
#ifndef TARVOMEX_SURROGATE_SURROGATE_H
#define TARVOMEX_SURROGATE_SURROGATE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cmaes.h"  // NormalStream

// What the caller chooses for a whole phase.
struct SurrogateSettings {
    int dimension = 0;          // variables, at least 1
    std::vector<double> lower;  // each variable's box, lower <= upper, a finite range
    std::vector<double> upper;
    // The evaluations the phase plans to spend: the perturbation probability
    // falls from its start to its floor over them. Later asks go on at the
    // floor. At least the initial design's 2(N + 1) points.
    long long budget = 0;
    // Candidates scored per ask; 0 for the default, min(100 N, 1000).
    int candidates = 0;
    uint64_t seed = 0;
};

// The interpolant s(x) = sum_j lambda_j |x - x_j|^3 + c_0 + c^T x over the
// free variables' unit coordinates, its bordered system
//   A = [ 0  P^T ]        P = [1 x_j^T] row by row, Phi_ij = |x_i - x_j|^3,
//       [ P  Phi ]        the tail's N + 1 rows first,
// and A's inverse, both kept as their lower triangles, row by row (row i has
// i + 1 entries), so that one more point appends one row to each.
struct SurrogateModel {
    bool fitted = false;            // the inverse holds every point told
    long long size = 0;             // N + 1 + points in the inverse
    std::vector<double> system;     // A, packed lower triangle, size (size + 1) / 2
    std::vector<double> inverse;    // A^-1, the same
    std::vector<double> coefficients;  // c_0, c (N), lambda (points)
    std::vector<double> values;     // the fitted values (costs made finite, clipped, scaled to [0, 1])
    double residual = 0;            // largest |A [c; lambda] - [0; values]| after the latest tell
    int refinements = 0;            // steps of iterative refinement the latest tell made
    // A fit's residual may not exceed this: kSurrogateRefitTolerance, or ten
    // times the largest residual of a fit from scratch when that is larger
    // (an ill-conditioned system that a refit would not make more accurate).
    double tolerance = 0;
    long long refits = 0;           // fits from scratch after the first
    long long fitted_at = 0;        // points told at the latest fit from scratch
};

struct SurrogateState {
    SurrogateSettings settings;
    std::vector<int> free_variables;  // indices of the variables with lower < upper
    int design_size = 0;              // 2 (free + 1)
    // Every point told, unit coordinates of the free variables, row by row,
    // the initial design first; and its cost as told.
    std::vector<double> points;
    std::vector<double> costs;
    long long best = -1;              // index of the best point, -1 before any
    // The step's adaptation.
    double step = 0;                  // perturbations' standard deviation, unit coordinates
    int successes = 0;                // batches in a row that improved the best
    int failures = 0;                 // batches in a row that did not
    int weight_index = 0;             // where the cycle of score weights stands
    // The initial design, handed out first.
    std::vector<double> design;
    // The batch of the latest ask, waiting for its tell.
    int pending_count = 0;            // its points, 0 when no ask waits
    std::vector<double> pending;      // unit coordinates, row by row
    SurrogateModel model;
    NormalStream stream;
};

// A new phase; settings are checked (false and a sentence in *error when
// they are not usable).
bool surrogate_create(const SurrogateSettings& settings, SurrogateState* state, std::string* error);

// A batch of k >= 1 points, k rows of n values (row-major), in the box, kept
// apart from each other and from the points told; the state remembers them
// for the tell. Asked again before the tell, it hands out the same points
// (whatever k). Returns the points handed out: k, or 0 for a k below 1 or
// once the phase holds the most points it may (kSurrogateMaxPoints).
int surrogate_ask(SurrogateState* state, int k, std::vector<double>* points);

// The costs of the points of the latest ask, in their order: they join the
// model and the step adapts. Costs that answer no ask, or of another count,
// are ignored.
void surrogate_tell(SurrogateState* state, const std::vector<double>& costs);

// The points told so far.
long long surrogate_evaluations(const SurrogateState& state);
// The best point told (n values, in the box) and its cost; false before any.
bool surrogate_best(const SurrogateState& state, std::vector<double>* point, double* cost);

// The state as doubles, and back: load checks everything it reads (false and
// a sentence in *error for a record that is not one this code wrote), so a
// damaged record is refused, never trusted.
std::vector<double> surrogate_save_state(const SurrogateState& state);
bool surrogate_load_state(const std::vector<double>& record, SurrogateState* state, std::string* error);
size_t surrogate_state_length(const SurrogateState& state);
void surrogate_save_state_to(const SurrogateState& state, double* record);
bool surrogate_load_state_from(const double* record, size_t length, SurrogateState* state, std::string* error);

#endif
