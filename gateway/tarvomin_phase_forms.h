// What the private MEX's ask-and-tell forms share: the CMA-ES's 'cmaes'
// (tarvomin_cmaes.h) and the surrogate's 'surrogate' (tarvomin_surrogate.h).
// Each takes an action, 'start', 'ask', 'tell' or 'run', and hands its
// phase's state across the host as a column of doubles; the run form asks,
// evaluates and tells batch after batch here, each batch through the batch
// form's evaluate_rows and the best kept by the bridge's record_cost, until
// the target, the time limit, the cap or the moment to hand the state back.
#ifndef TARVOMEX_GATEWAY_TARVOMIN_PHASE_FORMS_H
#define TARVOMEX_GATEWAY_TARVOMIN_PHASE_FORMS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cost_bridge.h"
#include "host_api.h"

// One action of a form: its input count (the form's name and the action's
// among them), how many of those at the end it may go without, its most
// results, and what it does. A handler returns an empty text, or why its
// inputs are refused (after every vector it read is gone); fun's failure
// sets *failed instead.
struct PhaseAction {
    const char* name;
    int input_count;
    int optional_inputs;
    int output_count;
    std::string (*handle)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], bool* failed);
    // The identifier of its refusals: tarvomin:privateInputs for settings,
    // tarvomin:badCheckpoint for a state this code did not write.
    const char* refused_id;
};

// The call `form` (its first input) with nrhs > 1: the action its second
// input names, among `actions`, with its counts checked; a refusal says
// "its <method> settings are not usable" or "its <method> state is damaged".
void run_phase_action(const char* form, const char* method, const std::vector<PhaseAction>& actions, int nlhs,
                      mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// Inputs as the forms read them; a refusal names the input by slot_names.
double read_phase_scalar(const char* const* slot_names, const mxArray* prhs[], int slot);
// count (at least 1) real doubles.
const double* read_phase_vector(const char* const* slot_names, const mxArray* prhs[], int slot,
                                std::size_t count);
// A whole number from lowest to highest (both at most 2^53).
double read_whole_number(const char* const* slot_names, const mxArray* prhs[], int slot, double lowest,
                         double highest, const char* expected);
// A seed: a whole number from 0 to 2^53.
uint64_t read_phase_seed(const char* const* slot_names, const mxArray* prhs[], int slot);
// true or false: a logical or a real scalar.
bool read_phase_flag(const char* const* slot_names, const mxArray* prhs[], int slot);

// A state's record as the host's column, and the host's array as the
// record it holds (an empty text when it is one).
template <typename State>
mxArray* state_column(const State& state, std::size_t (*length)(const State&),
                      void (*save_to)(const State&, double*)) {
    mxArray* array = mxCreateDoubleMatrix(length(state), 1, mxREAL);
    save_to(state, mxGetPr(array));
    return array;
}
std::string read_phase_record(const mxArray* array,
                              const std::function<bool(const double*, std::size_t, std::string*)>& load);

// Points kept row after row as the host's matrix, one point per row.
mxArray* rows_of(const std::vector<double>& points, int dimension);

// The run form's inputs, the same for every phase up to its own ones, which
// end with the optional progress function and its interval:
//   [state, x, fval, made, code, batches] = tarvomin_mex(form, 'run', state,
//       fun, lb, ub, x, fval, cap, target, max_time, vectorized,
//       return_after, ... [, progress, report_every])
enum PhaseRunSlot {
    PR_FORM,
    PR_ACTION,
    PR_STATE,
    PR_FUN,
    PR_LOWER,
    PR_UPPER,
    PR_BEST_POINT,
    PR_BEST_COST,
    PR_CAP,
    PR_TARGET,
    PR_MAX_TIME,
    PR_VECTORIZED,
    PR_RETURN_AFTER,
    PHASE_RUN_INPUT_COUNT  // a phase's own inputs follow
};
enum PhaseRunOutput {
    PRO_STATE,
    PRO_BEST_POINT,
    PRO_BEST_COST,
    PRO_MADE,
    PRO_CODE,
    PRO_BATCHES,
    PHASE_RUN_OUTPUT_COUNT
};
// The most inputs of a phase's own, the progress function's two among them.
constexpr int PHASE_RUN_MOST_OWN_INPUTS = 3;
using PhaseRunSlotNames = std::array<const char*, PHASE_RUN_INPUT_COUNT + PHASE_RUN_MOST_OWN_INPUTS>;

// The run form's slot names: the shared ones, then the phase's own.
constexpr PhaseRunSlotNames phase_run_slot_names(const char* first, const char* second,
                                                 const char* third = nullptr) {
    return {"call form",  "action",     "state",      "fun",          "lower bounds", "upper bounds",
            "best point", "best cost",  "evaluations", "target",      "time limit",   "vectorized",
            "return after", first,      second,       third};
}

// Why a run call returned: as tarvomin_mex('batch') says it, and 3 for the
// cap, 4 for the moment to hand the state back, 5 when the progress
// function asked to stop.
enum PhaseRunCode {
    RUN_REACHED_TARGET = 1,
    RUN_PASSED_TIME_LIMIT = 2,
    RUN_SPENT_CAP = 3,
    RUN_HAND_BACK = 4,
    RUN_STOPPED = 5
};

struct PhaseRunInputs {
    const mxArray* fun;
    const mxArray* lower;
    const double* lower_values;
    const double* upper_values;
    std::size_t count;      // values per point
    std::vector<int> free;  // the moving variables, in order
    std::vector<double> best_point;
    double best_cost;
    long long cap;
    double target;
    double max_time;
    bool vectorized;
    double return_after;
    const mxArray* progress = nullptr;  // the watch's report; null when nobody watches
    long long report_every = 0;
};

// Every check comes before the vectors are filled: a refusal does not
// return. slot_names names the phase's whole run form; its progress
// function and interval are at progress_slot and the next, when nrhs has
// them.
void read_phase_run_inputs(const char* const* slot_names, int nrhs, const mxArray* prhs[], int progress_slot,
                           PhaseRunInputs* inputs);

// A phase as the run form drives it.
struct BatchPhase {
    // The next batch, whole points of the box row by row, and its count;
    // `room` is what the cap leaves, for a phase that can size its batch.
    // 0 when the phase takes no more points.
    std::function<int(long long room, std::vector<double>* points)> ask;
    std::function<void(const std::vector<double>& costs)> tell;
    // A batch cut short (by the cap, the target or the time limit) is never
    // told; the phase puts its state back as it needs.
    std::function<void()> leave_untold;
    // The state's record, once the run stops.
    std::function<mxArray*()> state_column;
};

// The run: batches through fun until it stops, then the results into plhs
// (batches: those evaluated, the last one also when it was cut short).
// Watched, progress(funccount, x, fval, batches) is called after every
// batch told and, with a fun of one point (not vectorized), every
// report_every evaluations within a batch; true ends the call at once
// (code 5; a batch cut short is not told). Returns false when fun failed,
// for the caller to raise once its frame's vectors are gone.
bool run_phase_batches(int nlhs, mxArray* plhs[], const PhaseRunInputs& inputs, const BatchPhase& phase);

#endif
