// tarvomin's evolution strategy with covariance matrix adaptation: host-free,
// ask/tell, with the two-population restart scheme inside it.
//
// The caller owns the loop: cmaes_ask hands out a generation's points,
// the caller evaluates them however it likes (one by one, as one batch, on
// workers) and cmaes_tell takes their costs back in the same order. The
// strategy never calls a cost itself, and its whole state is the plain
// record CmaesState, which cmaes_save_state and cmaes_load_state turn into
// a vector of doubles and back, bit for bit, so that a run can stop after
// any generation and go on in another process with the same points.
//
// Written from the published descriptions (the tutorial's default
// parameters, with negative recombination weights for the active covariance
// update; the bi-population restart scheme; for the diagonal mode, C kept
// diagonal with its learning rates raised by (n + 2) / 3 as Ros and Hansen
// describe for the separable variant):
//   parameters.cpp    the strategy parameters for a dimension and population
//   sample.cpp        cmaes_ask: the generation's points, repaired into the box
//   update.cpp        cmaes_tell: ranking, mean, paths, covariance, step size
//   decompose.cpp     the eigendecomposition of C, as seldom as allowed
//                     (in the diagonal mode D is just the root of C)
//   stop.cpp          when a run has ended
//   restarts.cpp      the next run: larger or smaller population, by budget
//   normal.cpp        the normal generator (Marsaglia's polar method on a
//                     64-bit xoshiro256** stream)
//   portable_math.cpp log and exp from + - * / and sqrt only, so that the
//                     same seed gives the same doubles on every platform
//   state_record.cpp  the state as doubles and back
//
// Coordinates: the strategy works in the unit cube, each variable's range
// scaled to [0, 1]; a sampled point outside it is projected onto the cube
// and its step repaired to match, as the tutorial injects a solution, so
// every point handed out lies in the box and the update learns from the
// points evaluated; the mean, a weighted mean of such points, stays inside.
//
// Costs: ranked with -Inf lowest, then the finite costs, then +Inf, then NaN;
// equal costs keep their order in the generation. The strategy never sees a
// cost's value except through ranks and the spread used for its stop tests,
// so any increasing transform of the cost gives the same points.
#ifndef TARVOMEX_CMAES_CMAES_H
#define TARVOMEX_CMAES_CMAES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// xoshiro256** with a pending second deviate of the polar method.
struct NormalStream {
    uint64_t state[4] = {0, 0, 0, 0};
    bool has_spare = false;
    double spare = 0;
};

void normal_stream_seed(NormalStream* stream, uint64_t seed);
uint64_t normal_stream_next_bits(NormalStream* stream);
// Uniform on [0, 1), 53 random bits.
double normal_stream_uniform(NormalStream* stream);
// Standard normal deviate.
double normal_stream_normal(NormalStream* stream);

// log and exp to within an ulp or two, the same bits on every platform.
double portable_log(double x);
double portable_exp(double x);

// What the caller chooses for a whole phase (all its runs).
struct CmaesSettings {
    int dimension = 0;               // free variables, at least 1
    std::vector<double> lower;       // each variable's box, lower < upper
    std::vector<double> upper;
    std::vector<double> start;       // the first run's mean, inside the box
    double first_step = 0.1;         // the first run's sigma, a fraction of each range
    double restart_step = 0.2;       // the large-population runs' sigma
    double tolerance = 1e-12;        // costs' spread at which a run ends
    uint64_t seed = 0;
    // C kept diagonal (the separable variant): O(n) time and memory per
    // point instead of O(n^2), for many variables whose coupling matters
    // little; rotated problems need many more evaluations in this mode.
    bool diagonal = false;
    // A restart is a small-population one while the small runs have spent
    // fewer than small_share times the large runs' evaluations: 1 is the
    // published bi-population balance, 0 only large runs (doubling
    // populations). Finite, not negative.
    double small_share = 1.0;
};

// The strategy parameters of one run (tutorial's defaults for n and lambda).
struct CmaesParameters {
    int lambda = 0;
    int mu = 0;
    std::vector<double> weights;     // lambda entries: mu positive summing to 1, then negative
    double mu_eff = 0;
    double c_sigma = 0;
    double d_sigma = 0;
    double c_c = 0;
    double c_1 = 0;
    double c_mu = 0;
    double chi_n = 0;                // E||N(0, I)||
};

// Which population regime a run belongs to.
enum CmaesRegime { CMAES_REGIME_FIRST = 0, CMAES_REGIME_LARGE = 1, CMAES_REGIME_SMALL = 2 };

// Why the latest run ended (0 while it runs).
enum CmaesStopReason {
    CMAES_RUNNING = 0,
    CMAES_STOP_TOLFUN,
    CMAES_STOP_TOLX,
    CMAES_STOP_NO_EFFECT_AXIS,
    CMAES_STOP_NO_EFFECT_COORD,
    CMAES_STOP_CONDITION,
    CMAES_STOP_EQUAL_VALUES,
    CMAES_STOP_STAGNATION,
    CMAES_STOP_TOLUPSIGMA,
    CMAES_STOP_MAX_ITERATIONS,
};

// The whole state of a phase: settings, the current run, the restart
// bookkeeping and the generator. Matrices are row-major n x n; in the
// diagonal mode C holds only its n diagonal entries, B is the identity and
// not stored (eigenvectors empty), and D is the square root of C.
struct CmaesState {
    CmaesSettings settings;
    CmaesParameters parameters;
    // The current run.
    int regime = CMAES_REGIME_FIRST;
    std::vector<double> mean;        // unit-cube coordinates
    double sigma = 0;
    double start_sigma = 0;
    std::vector<double> path_sigma;
    std::vector<double> path_c;
    std::vector<double> covariance;  // C (its diagonal in the diagonal mode)
    std::vector<double> eigenvectors;  // B^T: rows are eigenvectors (empty in the diagonal mode)
    std::vector<double> axis_lengths;  // D: square roots of C's eigenvalues
    long long generation = 0;        // of the current run
    long long decomposed_at = 0;     // eval count of the run when B and D were last made
    long long run_evaluations = 0;
    // The generation handed out by the latest ask, waiting for its tell.
    bool asked = false;
    std::vector<double> steps;       // lambda x n: y = B D z of each point
    std::vector<double> step_norms;  // lambda: ||z|| of each point
    // Histories for the stop tests of the current run.
    std::vector<double> best_history;    // best cost of each generation
    std::vector<double> median_history;  // median cost of each generation
    // Set by the tell that ended a run (the next run has begun by then),
    // back to CMAES_RUNNING after the next tell that does not end one.
    int stop_reason = CMAES_RUNNING;
    // Restarts: the runs so far and the evaluations each regime spent.
    int runs = 1;
    int large_runs = 0;              // large-population restarts made
    long long large_evaluations = 0;
    long long small_evaluations = 0;
    long long evaluations = 0;       // all told, over all runs
    int default_lambda = 0;
    NormalStream stream;
};

// A new phase; settings are checked (false and a sentence in *error when
// they are not usable).
bool cmaes_create(const CmaesSettings& settings, CmaesState* state, std::string* error);

// The generation's points, lambda rows of n values each (row-major), in the
// box; the state remembers them for the tell. Asked again before the tell,
// it hands out the same points.
void cmaes_ask(CmaesState* state, std::vector<double>* points);

// The costs of the points of the latest ask, in their order. Updates the
// run; when the run has ended, the next run begins (its regime and
// population chosen by the restart scheme) before the next ask. Costs that
// answer no ask, or of another count than the population, are ignored.
void cmaes_tell(CmaesState* state, const std::vector<double>& costs);

// The points a generation of the current run has.
int cmaes_population(const CmaesState& state);

// The state as doubles, and back: load checks everything it reads (false
// and a sentence in *error for a record that is not one this code wrote),
// so a damaged record is refused, never trusted.
std::vector<double> cmaes_save_state(const CmaesState& state);
bool cmaes_load_state(const std::vector<double>& record, CmaesState* state, std::string* error);
// The same without a vector in between, for a caller that holds the record
// in its own array (the MEX's double column): cmaes_save_state_to writes
// exactly cmaes_state_length(state) doubles.
size_t cmaes_state_length(const CmaesState& state);
void cmaes_save_state_to(const CmaesState& state, double* record);
bool cmaes_load_state_from(const double* record, size_t length, CmaesState* state, std::string* error);

#endif
