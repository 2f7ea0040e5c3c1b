#include "tarvomin_surrogate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "error_ids.h"
#include "host_checks.h"
#include "surrogate.h"
#include "tarvomin_inputs.h"
#include "tarvomin_phase_forms.h"

namespace {

enum SurrogateStartSlot {
    SS_FORM,
    SS_ACTION,
    SS_LOWER,
    SS_UPPER,
    SS_BUDGET,
    SS_CANDIDATES,
    SS_SEED,
    SURROGATE_START_INPUT_COUNT
};

const char* const START_SLOT_NAMES[SURROGATE_START_INPUT_COUNT] = {
    "call form", "action", "lower bounds", "upper bounds", "budget", "candidates", "seed",
};

enum SurrogateAskSlot { SA_FORM, SA_ACTION, SA_STATE, SA_BATCH, SURROGATE_ASK_INPUT_COUNT };
const char* const ASK_SLOT_NAMES[SURROGATE_ASK_INPUT_COUNT] = {"call form", "action", "state", "batch size"};

enum SurrogateTellSlot { ST_FORM, ST_ACTION, ST_STATE, ST_COSTS, SURROGATE_TELL_INPUT_COUNT };

// The run form's inputs are the shared ones, the batch size and the
// optional progress function and its interval.
enum SurrogateRunSlot {
    SR_BATCH = PHASE_RUN_INPUT_COUNT,
    SR_PROGRESS,
    SR_REPORT_EVERY,
    SURROGATE_RUN_INPUT_COUNT
};
constexpr PhaseRunSlotNames RUN_SLOT_NAMES = phase_run_slot_names("batch size", "progress", "report interval");

// A batch size the host can ask for; the method hands out at most its own
// largest batch.
constexpr double LARGEST_BATCH = 2147483647.0;

int read_batch_size(const char* const* names, const mxArray* prhs[], int slot) {
    return static_cast<int>(read_whole_number(names, prhs, slot, 1, LARGEST_BATCH, "a whole number from 1"));
}

mxArray* state_column(const SurrogateState& state) {
    return state_column(state, surrogate_state_length, surrogate_save_state_to);
}

// Every refusal below is made once the vectors it read are gone, since the
// host's error call does not return.
std::string start_state(int, mxArray* plhs[], int, const mxArray* prhs[], bool*) {
    const char* const* names = START_SLOT_NAMES;
    if (!is_real_double_array(prhs[SS_LOWER])) reject_private_input(names, SS_LOWER, "a real double array");
    const std::size_t count = mxGetNumberOfElements(prhs[SS_LOWER]);
    const double* lower = read_phase_vector(names, prhs, SS_LOWER, count);
    const double* upper = read_phase_vector(names, prhs, SS_UPPER, count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!is_usable_range(lower[i], upper[i])) {
            reject_private_input(names, SS_UPPER, "finite and not below each lower bound");
        }
    }
    SurrogateSettings settings;
    settings.dimension = static_cast<int>(std::min<std::size_t>(count, 1u << 30));
    settings.budget = static_cast<long long>(
        read_whole_number(names, prhs, SS_BUDGET, 1, 9e15, "a whole number of evaluations from 1"));
    settings.candidates = static_cast<int>(
        read_whole_number(names, prhs, SS_CANDIDATES, 0, LARGEST_BATCH, "a whole number, 0 for the default"));
    settings.seed = read_phase_seed(names, prhs, SS_SEED);
    settings.lower.assign(lower, lower + count);
    settings.upper.assign(upper, upper + count);
    SurrogateState state;
    std::string error;
    if (!surrogate_create(settings, &state, &error)) return error;
    plhs[0] = state_column(state);
    return "";
}

// The state input as the record it holds; an empty text when it is one.
std::string read_state(const mxArray* prhs[], SurrogateState* state) {
    return read_phase_record(prhs[SA_STATE], [state](const double* record, std::size_t length, std::string* error) {
        return surrogate_load_state_from(record, length, state, error);
    });
}

std::string ask(int nlhs, mxArray* plhs[], int, const mxArray* prhs[], bool*) {
    const int k = read_batch_size(ASK_SLOT_NAMES, prhs, SA_BATCH);
    SurrogateState state;
    std::string error = read_state(prhs, &state);
    if (!error.empty()) return error;
    std::vector<double> points;
    surrogate_ask(&state, k, &points);
    plhs[0] = state_column(state);
    if (nlhs > 1) plhs[1] = rows_of(points, state.settings.dimension);
    return "";
}

std::string tell(int nlhs, mxArray* plhs[], int, const mxArray* prhs[], bool*) {
    SurrogateState state;
    std::string error = read_state(prhs, &state);
    if (!error.empty()) return error;
    if (state.pending_count == 0) return "no batch was asked for";
    const mxArray* costs = prhs[ST_COSTS];
    const std::size_t batch = static_cast<std::size_t>(state.pending_count);
    if (!is_real_double_array(costs) || mxGetNumberOfElements(costs) != batch) {
        return "costs: one real double per point of the batch expected";
    }
    const double* values = mxGetPr(costs);
    surrogate_tell(&state, std::vector<double>(values, values + batch));
    plhs[0] = state_column(state);
    if (nlhs > 1) {
        std::vector<double> best;
        double best_cost = NAN;
        surrogate_best(state, &best, &best_cost);
        mxArray* row = mxCreateDoubleMatrix(1, 3, mxREAL);
        double* report = mxGetPr(row);
        report[0] = static_cast<double>(surrogate_evaluations(state));
        report[1] = best_cost;
        report[2] = state.step;
        plhs[1] = row;
    }
    return "";
}

bool has_box(const SurrogateState& state, const PhaseRunInputs& inputs) {
    const SurrogateSettings& s = state.settings;
    if (static_cast<std::size_t>(s.dimension) != inputs.count) return false;
    return std::equal(s.lower.begin(), s.lower.end(), inputs.lower_values) &&
           std::equal(s.upper.begin(), s.upper.end(), inputs.upper_values);
}

// The run form: batches asked, evaluated through the cost bridge and told
// (tarvomin_phase_forms.h). A batch cut short stays asked for: the method
// hands it out again, whatever is asked.
std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], bool* failed) {
    const int k = read_batch_size(RUN_SLOT_NAMES.data(), prhs, SR_BATCH);
    PhaseRunInputs inputs;
    read_phase_run_inputs(RUN_SLOT_NAMES.data(), nrhs, prhs, SR_PROGRESS, &inputs);
    SurrogateState state;
    std::string error = read_state(prhs, &state);
    if (!error.empty()) return error;
    if (!has_box(state, inputs)) return "it is not for this box";
    BatchPhase phase;
    phase.ask = [&](long long room, std::vector<double>* points) {
        return surrogate_ask(&state, static_cast<int>(std::min<long long>(k, room)), points);
    };
    phase.tell = [&](const std::vector<double>& costs) { surrogate_tell(&state, costs); };
    phase.leave_untold = [] {};
    phase.state_column = [&] { return state_column(state); };
    *failed = !run_phase_batches(nlhs, plhs, inputs, phase);
    return "";
}

}  // namespace

bool is_surrogate_call(int nrhs, const mxArray* prhs[]) { return is_call_form(nrhs, prhs, "surrogate"); }

void run_surrogate_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs == 1) {
        answer_availability(nlhs, plhs, true);
        return;
    }
    static const std::vector<PhaseAction> actions = {
        {"start", SURROGATE_START_INPUT_COUNT, 0, 1, start_state, tarvomin_error_id::PRIVATE_INPUTS},
        {"ask", SURROGATE_ASK_INPUT_COUNT, 0, 2, ask, tarvomin_error_id::BAD_CHECKPOINT},
        {"tell", SURROGATE_TELL_INPUT_COUNT, 0, 2, tell, tarvomin_error_id::BAD_CHECKPOINT},
        {"run", SURROGATE_RUN_INPUT_COUNT, 2, PHASE_RUN_OUTPUT_COUNT, run, tarvomin_error_id::BAD_CHECKPOINT},
    };
    run_phase_action("surrogate", "surrogate", actions, nlhs, plhs, nrhs, prhs);
}
