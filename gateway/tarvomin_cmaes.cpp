#include "tarvomin_cmaes.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmaes.h"
#include "error_ids.h"
#include "host_checks.h"
#include "tarvomin_inputs.h"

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

enum CmaesStepSlot { CT_FORM, CT_ACTION, CT_STATE, CT_COSTS };

const char* const START_SLOT_NAMES[CMAES_START_INPUT_COUNT] = {
    "call form",  "action",       "lower bounds", "upper bounds", "start point",
    "first step", "restart step", "tolerance",    "seed",         "diagonal",
    "small share",
};

const char* const STEP_SLOT_NAMES[] = {"call form", "action", "state", "costs"};

// The largest seed a double holds exactly.
constexpr double LARGEST_SEED = 9007199254740992.0;

[[noreturn]] void reject_count(const char* action, int inputs, int results) {
    report_error(tarvomin_error_id::PRIVATE_INPUTS,
                 "tarvomin_mex is tarvomin's own: call tarvomin instead (as 'cmaes' '%s' it takes "
                 "%d inputs and gives at most %d result%s)",
                 action, inputs, results, results == 1 ? "" : "s");
}

void require_counts(const char* action, int nlhs, int nrhs, int inputs, int results) {
    if (nrhs != inputs || nlhs > results) reject_count(action, inputs, results);
}

double read_scalar(const char* const* names, const mxArray* prhs[], int slot) {
    if (!is_real_numeric_scalar(prhs[slot])) reject_private_input(names, slot, "a real scalar");
    return mxGetScalar(prhs[slot]);
}

const double* read_vector(const char* const* names, const mxArray* prhs[], int slot, std::size_t count) {
    if (!is_real_double_array(prhs[slot]) || mxGetNumberOfElements(prhs[slot]) != count || count == 0) {
        reject_private_input(names, slot, "a real double array with one value per moving variable");
    }
    return mxGetPr(prhs[slot]);
}

mxArray* column_of(const std::vector<double>& values) {
    mxArray* array = mxCreateDoubleMatrix(values.size(), 1, mxREAL);
    if (!values.empty()) std::memcpy(mxGetPr(array), values.data(), values.size() * sizeof(double));
    return array;
}

// Points are kept row after row; the host's matrix holds them column after
// column, one point per row.
mxArray* rows_of(const std::vector<double>& points, int dimension) {
    const std::size_t rows = points.size() / static_cast<std::size_t>(dimension);
    mxArray* array = mxCreateDoubleMatrix(rows, static_cast<std::size_t>(dimension), mxREAL);
    double* matrix = mxGetPr(array);
    for (std::size_t k = 0; k < rows; ++k) {
        for (int i = 0; i < dimension; ++i) matrix[k + rows * i] = points[k * dimension + i];
    }
    return array;
}

// Every refusal below is made once the vectors it read are gone, since the
// host's error call does not return.
std::string start_state(const mxArray* prhs[], mxArray** result) {
    const char* const* names = START_SLOT_NAMES;
    if (!is_real_double_array(prhs[CS_LOWER])) {
        reject_private_input(names, CS_LOWER, "a real double array");
    }
    const std::size_t count = mxGetNumberOfElements(prhs[CS_LOWER]);
    CmaesSettings settings;
    settings.dimension = static_cast<int>(count);
    const double* lower = read_vector(names, prhs, CS_LOWER, count);
    const double* upper = read_vector(names, prhs, CS_UPPER, count);
    const double* start = read_vector(names, prhs, CS_START, count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!(std::isfinite(lower[i]) && std::isfinite(upper[i]) && lower[i] < upper[i])) {
            reject_private_input(names, CS_UPPER, "finite and above each lower bound");
        }
        if (!(start[i] >= lower[i] && start[i] <= upper[i])) {
            reject_private_input(names, CS_START, "inside the box");
        }
    }
    settings.first_step = read_scalar(names, prhs, CS_FIRST_STEP);
    if (!(settings.first_step > 0 && settings.first_step <= 1)) {
        reject_private_input(names, CS_FIRST_STEP, "a fraction above 0, at most 1");
    }
    settings.restart_step = read_scalar(names, prhs, CS_RESTART_STEP);
    if (!(settings.restart_step > 0 && settings.restart_step <= 1)) {
        reject_private_input(names, CS_RESTART_STEP, "a fraction above 0, at most 1");
    }
    settings.tolerance = read_scalar(names, prhs, CS_TOLERANCE);
    if (!(settings.tolerance >= 0 && std::isfinite(settings.tolerance))) {
        reject_private_input(names, CS_TOLERANCE, "finite and not negative");
    }
    const double seed = read_scalar(names, prhs, CS_SEED);
    if (!(seed >= 0 && seed <= LARGEST_SEED && seed == std::floor(seed))) {
        reject_private_input(names, CS_SEED, "a whole number from 0 to 2^53");
    }
    settings.seed = static_cast<uint64_t>(seed);
    const mxArray* diagonal = prhs[CS_DIAGONAL];
    if (!(mxIsLogical(diagonal) || is_real_numeric_scalar(diagonal)) || mxGetNumberOfElements(diagonal) != 1) {
        reject_private_input(names, CS_DIAGONAL, "true or false");
    }
    settings.diagonal = mxGetScalar(diagonal) != 0;
    settings.small_share = read_scalar(names, prhs, CS_SMALL_SHARE);
    if (!(settings.small_share >= 0 && std::isfinite(settings.small_share))) {
        reject_private_input(names, CS_SMALL_SHARE, "finite and not negative");
    }
    settings.lower.assign(lower, lower + count);
    settings.upper.assign(upper, upper + count);
    settings.start.assign(start, start + count);
    CmaesState state;
    std::string error;
    if (!cmaes_create(settings, &state, &error)) return error;
    *result = column_of(cmaes_save_state(state));
    return "";
}

// The state input as the record it holds; an empty text when it is one.
std::string read_state(const mxArray* prhs[], CmaesState* state) {
    const mxArray* array = prhs[CT_STATE];
    if (!is_real_double_array(array)) return "it is not a column of real doubles";
    const double* values = mxGetPr(array);
    const std::vector<double> record(values, values + mxGetNumberOfElements(array));
    std::string error;
    if (!cmaes_load_state(record, state, &error)) return error;
    return "";
}

std::string ask(int nlhs, mxArray* plhs[], const mxArray* prhs[]) {
    CmaesState state;
    std::string error = read_state(prhs, &state);
    if (!error.empty()) return error;
    if (state.asked) return "its generation was asked for and not yet told";
    std::vector<double> points;
    cmaes_ask(&state, &points);
    plhs[0] = column_of(cmaes_save_state(state));
    if (nlhs > 1) plhs[1] = rows_of(points, state.settings.dimension);
    return "";
}

std::string tell(int nlhs, mxArray* plhs[], const mxArray* prhs[]) {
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
    plhs[0] = column_of(cmaes_save_state(state));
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

bool is_action(const mxArray* prhs[], const char* name) {
    char action[8];
    return mxIsClass(prhs[CS_ACTION], "char") && mxGetString(prhs[CS_ACTION], action, sizeof action) == 0 &&
           std::strcmp(action, name) == 0;
}

}  // namespace

bool is_cmaes_call(int nrhs, const mxArray* prhs[]) { return is_call_form(nrhs, prhs, "cmaes"); }

void run_cmaes_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs == 1) {
        answer_availability(nlhs, plhs, true);
        return;
    }
    std::string refusal;
    const char* refused_id = tarvomin_error_id::PRIVATE_INPUTS;
    if (is_action(prhs, "start")) {
        require_counts("start", nlhs, nrhs, CMAES_START_INPUT_COUNT, 1);
        refusal = start_state(prhs, &plhs[0]);
    } else if (is_action(prhs, "ask")) {
        require_counts("ask", nlhs, nrhs, 3, 2);
        refusal = ask(nlhs, plhs, prhs);
        refused_id = tarvomin_error_id::BAD_CHECKPOINT;
    } else if (is_action(prhs, "tell")) {
        require_counts("tell", nlhs, nrhs, 4, 2);
        refusal = tell(nlhs, plhs, prhs);
        refused_id = tarvomin_error_id::BAD_CHECKPOINT;
    } else {
        reject_private_input(STEP_SLOT_NAMES, CT_ACTION, "'start', 'ask' or 'tell'");
    }
    if (refusal.empty()) return;
    // Copied out and the string freed first: the host's error call does not
    // return.
    char text[512];
    std::snprintf(text, sizeof text, "%s", refusal.c_str());
    std::string().swap(refusal);
    if (refused_id == tarvomin_error_id::PRIVATE_INPUTS) {
        report_error(refused_id,
                     "tarvomin_mex is tarvomin's own: call tarvomin instead (its CMA-ES settings "
                     "are not usable: %s)",
                     text);
    }
    report_error(refused_id, "its CMA-ES state is damaged: %s", text);
}
