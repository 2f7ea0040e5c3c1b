// tarvomex search engine: a stochastic minimiser over a box of bounds.
//
// Host-independent. A caller creates a SearchContext, fills one Axis per
// variable, sets the cost function and the seed, calls run_search and reads
// best_cost and best_point, then releases the context.
//
// Bounds must be finite and their range (upper - lower) at most
// AXIS_MAX_RANGE in magnitude for a meaningful search; the engine stays
// memory-safe without that, but its results are not.
//
// Operations return 1 on success and 0 when they decline. Exhausted memory
// and a missing cost function end the process with a message on standard
// output and exit status 1. An exception thrown by the cost function passes
// through the engine, which frees its work arrays on the way; the context
// stays valid and must still be released by its creator.
#ifndef TARVOMEX_ENGINE_SEARCH_H
#define TARVOMEX_ENGINE_SEARCH_H

#include <cfloat>
#include <cstddef>
#include <cstdint>

constexpr int HISTORY_LENGTH = 5;
constexpr int AXIS_INTERVALS = 20;

// The widest range an axis can be refined over: the central window's edges
// are laid at E + (i * (H - E)) / 6 for i up to 5, and that product must not
// overflow.
constexpr double AXIS_MAX_RANGE = DBL_MAX / 5;

// One variable: a range cut into intervals, each carrying a probability.
// Interval j covers [edges[j], edges[j+1]); the last one ends at upper.
struct Axis {
    int32_t state;           // 1 while live, -1 once released
    double lower;
    double upper;
    int32_t interval_count;  // always AXIS_INTERVALS
    double* edges;           // left edge of each interval, ascending
    double* probabilities;   // mass of each interval
    double* cumulative;      // mass of all intervals before each one
    double precision;        // converged once upper - lower is at or below it
};

struct SearchContext;

// The state of one stream of the pseudo-random generator.
struct RandomStream {
    uint32_t state;
};

// The cost of one point of `dimension` doubles; the point array is reused,
// so the function must not keep it.
using CostFunction = double (*)(SearchContext* context, const double* point);

// Called at the end of every subdomain cycle, the one that reaches the
// target included, with the number of cycles completed. A nonzero return
// ends the run there; its result is then the best found so far.
using CycleHook = int (*)(SearchContext* context, int cycles_completed);

// The whole state of one search.
struct SearchContext {
    int32_t samples_per_update;      // evaluations per reinforcement cycle
    int32_t updates_per_refinement;  // reinforcement cycles per refinement
    int32_t refinement_limit;        // refinement cycles per subdomain cycle
    int32_t subdomain_limit;         // subdomain cycles per run
    int32_t seed;
    int32_t verbosity;               // 0 full trace, 1 summaries, 2 silent
    CostFunction cost_function;
    int32_t dimension;               // number of variables; -1 once released
    Axis** axes;                     // owned, one per variable
    int32_t has_best;                // best_cost/best_point hold this phase's best
    double best_cost;
    double* best_point;
    double target_cost;              // stop once best_cost <= target_cost
    double narrowing_factor;
    int32_t subdomain_counter;
    int32_t refinement_counter;
    int32_t update_counter;
    int32_t sample_counter;
    double* history_points;          // HISTORY_LENGTH entries of dimension doubles
    double* history_costs;           // HISTORY_LENGTH costs, lowest first
    int32_t last_restart;            // subdomain index of the latest restart; 0 = none
    int32_t keep_restart_best;
    double restart_best_cost;
    double* restart_best_point;      // allocated by the run
    CycleHook cycle_hook;            // none by default
    void* hook_data;                 // the hook's own state, not touched by the engine
    RandomStream generator;          // this search's own, seeded by the run
};

// Shared helpers.
int copy_vector(int n, const double* source, double* destination);
int print_vector(int n, const double* values);
[[noreturn]] void fatal_out_of_memory();
[[noreturn]] void fatal_error(const char* text);

// On processors with AVX-512 the engine's hottest axis operations (the
// division of reinforcement, the interval lookup of a draw) use it; the
// results are the same bits as without. The default is to use it where the
// processor has it; engine_allow_avx512(0) keeps every search of the
// process to the instructions of every x86-64 processor (for tests that
// compare the two), (1) allows it again. Returns whether it is now in use.
int engine_allow_avx512(int allow);

// A process-wide stream of the pseudo-random generator, 15-bit output, for
// code that draws outside a search: every search draws from its context's
// own stream, seeded with the same sequence.
int random_seed(int32_t seed);
int random_next();
double random_unit();
uint32_t random_state();
int random_restore(uint32_t state);

// Axis distribution.
Axis* axis_create(double lower, double upper);
// Lays an axis's equal intervals anew over [lower, upper], as axis_create
// does, in the axis's own memory; its precision stays.
int axis_reset(Axis* axis, double lower, double upper);
int axis_release(Axis* axis);
int axis_find_interval(const Axis* axis, double x);
double axis_sample(const Axis* axis, double u);

// Search context.
SearchContext* context_create(int dimension, int refinement_limit, int subdomain_limit,
                              double target_cost);
int context_release(SearchContext* context);
int context_record_best(SearchContext* context, const double* point, double cost);

// Probability reinforcement around the best point.
int reinforce_probabilities(SearchContext* context);

// Interval refinement around the best point.
int refine_all_axes(SearchContext* context, int use_distance, const double* previous_point,
                    const double* initial_lower, const double* initial_upper);
int refine_axis(Axis* axis, int k, double x, double d, double bound_lower, double bound_upper);

// One subdomain cycle.
int search_subdomain(SearchContext* context, const double* initial_lower,
                     const double* initial_upper);

// One subdomain cycle between its batches: where its loops stand, so that
// the cycle can be advanced one batch at a time. search_subdomain is
// subdomain_begin, then draw, evaluate and take costs while the cycle is in
// progress, then subdomain_release.
struct SubdomainCycle {
    double* points;                // the batch: batch size rows of dimension values
    double* previous_point;        // best point at the last refinement
    double last_update_cost;
    double last_refinement_cost;
    int32_t in_progress;           // 0 once the cycle has ended
};
// Returns in_progress: 0 when the cycle ends without a batch.
int subdomain_begin(SearchContext* context, SubdomainCycle* cycle, const double* initial_lower,
                    const double* initial_upper);
// Draws the next batch into cycle->points; returns its number of points.
int subdomain_draw_batch(SearchContext* context, SubdomainCycle* cycle);
// Records the batch's costs (one per point, in order) and runs the loops on
// to the next batch. Returns in_progress.
int subdomain_take_costs(SearchContext* context, SubdomainCycle* cycle, const double* costs,
                         const double* initial_lower, const double* initial_upper);
int subdomain_release(SubdomainCycle* cycle);

// Narrowing and restart between subdomain cycles.
int axes_converged(const SearchContext* context);
int reset_axes(SearchContext* context, const double* initial_lower, const double* initial_upper);
int record_restart_best(SearchContext* context, const double* point, double cost);
double trend_estimate(int i, int k, int n, const double* history_points,
                      const double* history_costs);
int narrow_axes(SearchContext* context, const double* initial_lower, const double* initial_upper,
                int k, const double* history_points, const double* history_costs, int a, int b);

// The run: seeds the generator, drives the subdomain cycles and leaves the
// result in best_cost and best_point.
double run_search(SearchContext* context);
int run_subdomains(SearchContext* context, const double* initial_lower,
                   const double* initial_upper);

// A run between its batches (step.cpp). The context is the caller's; the
// run owns its copy of the initial bounds and its subdomain cycle.
struct SearchRun {
    SearchContext* context;
    double* initial_lower;
    double* initial_upper;
    SubdomainCycle cycle;
    double* costs;                 // room for one batch's costs, for the caller to fill
    int32_t relative_index;        // of the subdomain cycle in progress
    int32_t in_progress;           // 0 once the run has ended
    int32_t batch_size;            // points of the batch handed out last
};
// As run_search begins: the initial bounds from the axes, the generator
// seeded. Returns in_progress.
int run_start(SearchRun* run, SearchContext* context);
// As run_subdomains begins, from the given initial bounds and the generator
// as it stands.
int run_start_subdomains(SearchRun* run, SearchContext* context, const double* initial_lower,
                         const double* initial_upper);
// The next batch's points (batch_size rows of dimension values, valid until
// the next call on the run), or null once the run has ended.
const double* run_next_batch(SearchRun* run);
// The costs of the batch handed out last, one per point in order. The run
// goes on to its next batch; when it ends, the result stands in the
// context's best_cost and best_point. Returns in_progress.
int run_take_costs(SearchRun* run, const double* costs);
// Frees what the run holds, whether or not it has ended.
int run_end(SearchRun* run);

// Goes on from a run restored at a cycle boundary (run_restore), once the
// caller has set the cost function and the hook again: ends the run if the
// cycle before the boundary reached the target, otherwise begins the next
// subdomain cycle, as run_take_costs does after the hook. Returns
// in_progress.
int run_resume(SearchRun* run);

// Between subdomain cycles (run.cpp): files the cycle's best, calls the
// hook, and narrows or restarts. Returns 1 when the run goes on.
int run_close_subdomain_cycle(SearchContext* context, const double* initial_lower,
                              const double* initial_upper, int relative_index);
// After the last cycle: the closing trace and the final choice of result.
int run_conclude(SearchContext* context);
// The relative index of the next subdomain cycle (cycles since the latest
// restart).
int run_relative_index(const SearchContext* context);
// The best result of the run so far, as the run would return it if it ended
// now: the history's best, or the best kept from an abandoned stretch when
// that is strictly lower. Valid once a subdomain cycle has been filed.
double run_best_so_far(const SearchContext* context, const double** point);

// A run saved at a cycle boundary and restored (run_state.cpp). The
// boundary is where the cycle hook is called, so a caller saves from its
// hook: a subdomain cycle filed, the axes narrowed or restarted, the next
// cycle not yet begun. A run restored at the boundary of a cycle that
// reached the target ends when resumed; one saved where its hook then
// stopped it goes on. The state is
// the context (settings, axes, best point, history, restart best, counters,
// generator) and the run's initial bounds; the cost function, the hook and
// its data are not, and the caller sets them again after restoring.
//
// The bytes: a tag, a format version, every field in a fixed order as
// little-endian fixed-width integers and doubles by their bit patterns, and
// a checksum; the same bytes on every build.
constexpr uint32_t RUN_STATE_VERSION = 1;
constexpr int32_t RUN_STATE_MAX_DIMENSION = 1 << 20;
// The largest batch (points times variables) a restored run may allocate.
constexpr int64_t RUN_STATE_MAX_BATCH_VALUES = int64_t{1} << 22;

// Why run_restore declined.
enum RunStateReason {
    RUN_STATE_GOOD = 0,
    RUN_STATE_CORRUPT = 1,   // not a state this engine wrote, or damaged
    RUN_STATE_NEWER = 2,     // written by a newer format of the engine
};

// The number of bytes run_save writes for the run, or 0 when the run does
// not stand at a cycle boundary (not started, between batches, or ended).
std::size_t run_state_size(const SearchRun* run);
// Writes the run's state into bytes (capacity bytes of room) and its length
// into *size. Returns 0, writing nothing, when the run does not stand at a
// cycle boundary or the room is too small.
int run_save(const SearchRun* run, unsigned char* bytes, std::size_t capacity,
             std::size_t* size);
// Checks the bytes in full, then builds a new context (*context, released
// by the caller with context_release) and a run standing at the boundary
// the bytes were saved at; continue it with run_resume. Returns 0 and
// builds nothing when the bytes are not a good state, with the reason in
// *reason (may be null).
int run_restore(const unsigned char* bytes, std::size_t size, SearchContext** context,
                SearchRun* run, int* reason);

#endif
