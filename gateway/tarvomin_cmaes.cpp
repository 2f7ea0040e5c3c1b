#include "tarvomin_cmaes.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "cmaes.h"
#include "error_ids.h"
#include "host_checks.h"
#include "tarvomin_inputs.h"
#include "tarvomin_phase_forms.h"

namespace {

enum CmaesStartSlot {
    CS_FORM,
    CS_ACTION,
    CS_LOWER,
    CS_UPPER,
    CS_START,
    CS_FIRST_STEP,
    CS_RESTART_STEP,
    CS_TOLERANCE,
    CS_SEED,
    CS_DIAGONAL,
    CS_SMALL_SHARE,
    CMAES_START_INPUT_COUNT
};

enum CmaesStepSlot { CT_FORM, CT_ACTION, CT_STATE, CT_COSTS, CMAES_TELL_INPUT_COUNT };

const char* const START_SLOT_NAMES[CMAES_START_INPUT_COUNT] = {
    "call form",  "action",       "lower bounds", "upper bounds", "start point",
    "first step", "restart step", "tolerance",    "seed",         "diagonal",
    "small share",
};

mxArray* state_column(const CmaesState& state) { return state_column(state, cmaes_state_length, cmaes_save_state_to); }

// Every refusal below is made once the vectors it read are gone, since the
// host's error call does not return.
std::string start_state(int, mxArray* plhs[], int, const mxArray* prhs[], bool*) {
    const char* const* names = START_SLOT_NAMES;
    if (!is_real_double_array(prhs[CS_LOWER])) {
        reject_private_input(names, CS_LOWER, "a real double array");
    }
    const std::size_t count = mxGetNumberOfElements(prhs[CS_LOWER]);
    CmaesSettings settings;
    settings.dimension = static_cast<int>(count);
    const double* lower = read_phase_vector(names, prhs, CS_LOWER, count);
    const double* upper = read_phase_vector(names, prhs, CS_UPPER, count);
    const double* start = read_phase_vector(names, prhs, CS_START, count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!(std::isfinite(lower[i]) && std::isfinite(upper[i]) && lower[i] < upper[i])) {
            reject_private_input(names, CS_UPPER, "finite and above each lower bound");
        }
        if (!(start[i] >= lower[i] && start[i] <= upper[i])) {
            reject_private_input(names, CS_START, "inside the box");
        }
    }
    settings.first_step = read_phase_scalar(names, prhs, CS_FIRST_STEP);
    if (!(settings.first_step > 0 && settings.first_step <= 1)) {
        reject_private_input(names, CS_FIRST_STEP, "a fraction above 0, at most 1");
    }
    settings.restart_step = read_phase_scalar(names, prhs, CS_RESTART_STEP);
    if (!(settings.restart_step > 0 && settings.restart_step <= 1)) {
        reject_private_input(names, CS_RESTART_STEP, "a fraction above 0, at most 1");
    }
    settings.tolerance = read_phase_scalar(names, prhs, CS_TOLERANCE);
    if (!(settings.tolerance >= 0 && std::isfinite(settings.tolerance))) {
        reject_private_input(names, CS_TOLERANCE, "finite and not negative");
    }
    settings.seed = read_phase_seed(names, prhs, CS_SEED);
    settings.diagonal = read_phase_flag(names, prhs, CS_DIAGONAL);
    settings.small_share = read_phase_scalar(names, prhs, CS_SMALL_SHARE);
    if (!(settings.small_share >= 0 && std::isfinite(settings.small_share))) {
        reject_private_input(names, CS_SMALL_SHARE, "finite and not negative");
    }
    settings.lower.assign(lower, lower + count);
    settings.upper.assign(upper, upper + count);
    settings.start.assign(start, start + count);
    CmaesState state;
    std::string error;
    if (!cmaes_create(settings, &state, &error)) return error;
    plhs[0] = state_column(state);
    return "";
}

// The state input as the record it holds; an empty text when it is one.
std::string read_state(const mxArray* prhs[], CmaesState* state) {
    return read_phase_record(prhs[CT_STATE], [state](const double* record, std::size_t length, std::string* error) {
        return cmaes_load_state_from(record, length, state, error);
    });
}

std::string ask(int nlhs, mxArray* plhs[], int, const mxArray* prhs[], bool*) {
    CmaesState state;
    std::string error = read_state(prhs, &state);
    if (!error.empty()) return error;
    if (state.asked) return "its generation was asked for and not yet told";
    std::vector<double> points;
    cmaes_ask(&state, &points);
    plhs[0] = state_column(state);
    if (nlhs > 1) plhs[1] = rows_of(points, state.settings.dimension);
    return "";
}

std::string tell(int nlhs, mxArray* plhs[], int, const mxArray* prhs[], bool*) {
    CmaesState state;
    std::string error = read_state(prhs, &state);
    if (!error.empty()) return error;
    if (!state.asked) return "no generation was asked for";
    const mxArray* costs = prhs[CT_COSTS];
    const std::size_t population = state.steps.size() / static_cast<std::size_t>(state.settings.dimension);
    if (!is_real_double_array(costs) || mxGetNumberOfElements(costs) != population) {
        return "costs: one real double per point of the generation expected";
    }
    const double* values = mxGetPr(costs);
    cmaes_tell(&state, std::vector<double>(values, values + population));
    plhs[0] = state_column(state);
    if (nlhs > 1) {
        const std::vector<double> report = {static_cast<double>(state.runs),
                                            static_cast<double>(cmaes_population(state)), state.sigma,
                                            static_cast<double>(state.stop_reason)};
        mxArray* row = mxCreateDoubleMatrix(1, report.size(), mxREAL);
        std::memcpy(mxGetPr(row), report.data(), report.size() * sizeof(double));
        plhs[1] = row;
    }
    return "";
}

// The run form: generations asked, evaluated through the cost bridge and
// told (tarvomin_phase_forms.h), watched by an optional progress function.
// A generation cut short is never told; the state stays before its ask.
enum CmaesRunSlot { CR_PROGRESS = PHASE_RUN_INPUT_COUNT, CR_REPORT_EVERY, CMAES_RUN_INPUT_COUNT };
constexpr PhaseRunSlotNames RUN_SLOT_NAMES = phase_run_slot_names("progress", "report interval");

std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], bool* failed) {
    PhaseRunInputs inputs;
    read_phase_run_inputs(RUN_SLOT_NAMES.data(), nrhs, prhs, CR_PROGRESS, &inputs);
    CmaesState state;
    std::string error = read_state(prhs, &state);
    if (!error.empty()) return error;
    const int n = state.settings.dimension;
    if (static_cast<int>(inputs.free.size()) != n) return "it is not for this box's moving variables";
    if (state.asked) return "its generation was asked for and not yet told";
    std::vector<double> moving;
    BatchPhase phase;
    phase.ask = [&](long long, std::vector<double>* points) {
        cmaes_ask(&state, &moving);
        const int lambda = static_cast<int>(moving.size() / n);
        const std::size_t full = inputs.count;
        points->resize(static_cast<std::size_t>(lambda) * full);
        for (int k = 0; k < lambda; ++k) {
            double* point = &(*points)[static_cast<std::size_t>(k) * full];
            for (std::size_t i = 0; i < full; ++i) point[i] = inputs.lower_values[i];
            for (int j = 0; j < n; ++j) point[inputs.free[j]] = moving[static_cast<std::size_t>(k) * n + j];
        }
        return lambda;
    };
    phase.tell = [&](const std::vector<double>& costs) { cmaes_tell(&state, costs); };
    phase.leave_untold = [&] { state.asked = false; };
    phase.state_column = [&] { return state_column(state); };
    *failed = !run_phase_batches(nlhs, plhs, inputs, phase);
    return "";
}

}  // namespace

bool is_cmaes_call(int nrhs, const mxArray* prhs[]) { return is_call_form(nrhs, prhs, "cmaes"); }

void run_cmaes_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs == 1) {
        answer_availability(nlhs, plhs, true);
        return;
    }
    static const std::vector<PhaseAction> actions = {
        {"start", CMAES_START_INPUT_COUNT, 0, 1, start_state, tarvomin_error_id::PRIVATE_INPUTS},
        {"ask", CT_COSTS /* form, action, state */, 0, 2, ask, tarvomin_error_id::BAD_CHECKPOINT},
        {"tell", CMAES_TELL_INPUT_COUNT, 0, 2, tell, tarvomin_error_id::BAD_CHECKPOINT},
        // Without a progress function and its interval the run form takes
        // two inputs fewer.
        {"run", CMAES_RUN_INPUT_COUNT, 2, PHASE_RUN_OUTPUT_COUNT, run, tarvomin_error_id::BAD_CHECKPOINT},
    };
    run_phase_action("cmaes", "CMA-ES", actions, nlhs, plhs, nrhs, prhs);
}
