#include "tarvomin_inputs.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "error_ids.h"
#include "host_checks.h"
#include "search.h"

namespace {

const char* const SLOT_NAMES[TARVOMIN_INPUT_COUNT] = {
    "fun",        "lower bounds", "upper bounds",      "resolution",
    "refinement cycles", "subdomain cycles", "seed", "objective limit",
    "time limit", "progress function", "progress each cycle", "display lines",
    "evaluation limit",
};

[[noreturn]] void reject(int slot, const char* expected) {
    reject_private_input(SLOT_NAMES, slot, expected);
}

const double* read_values(const mxArray* prhs[], int slot, std::size_t count) {
    return read_private_values(SLOT_NAMES, prhs, slot, count);
}

double read_scalar(const mxArray* prhs[], int slot) {
    if (!is_real_numeric_scalar(prhs[slot]) && !(mxIsLogical(prhs[slot]) &&
                                                 mxGetNumberOfElements(prhs[slot]) == 1)) {
        reject(slot, "a real scalar");
    }
    return mxGetScalar(prhs[slot]);
}

// Counts and the seed are whole numbers from `lowest` to the largest int32.
int32_t read_whole(const mxArray* prhs[], int slot, double lowest) {
    const double value = read_scalar(prhs, slot);
    if (!(value >= lowest && value <= std::numeric_limits<int32_t>::max()) ||
        value != std::floor(value)) {
        reject(slot, "a whole number in the int32 range");
    }
    return static_cast<int32_t>(value);
}

bool is_int32_whole(double value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max() && value == std::floor(value);
}

// One seed per start: a real double vector of whole numbers.
void read_seeds(const mxArray* prhs[], TarvominInputs* inputs) {
    const mxArray* seeds = prhs[TIN_SEED];
    const std::size_t count = mxGetNumberOfElements(seeds);
    if (!is_real_double_array(seeds) || count == 0 ||
        count > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        reject(TIN_SEED, "a real double array of seeds, one per start");
    }
    const double* values = mxGetPr(seeds);
    for (std::size_t j = 0; j < count; ++j) {
        if (!is_int32_whole(values[j])) reject(TIN_SEED, "whole numbers in the int32 range");
    }
    inputs->seeds = values;
    inputs->start_count = static_cast<int>(count);
    inputs->seed = static_cast<int32_t>(values[0]);
}

void require_finite_box(const TarvominInputs& inputs) {
    for (int i = 0; i < inputs.dimension; ++i) {
        if (!is_usable_range(inputs.lower_values[i], inputs.upper_values[i])) {
            reject(TIN_UPPER, "finite, at or above the lower bound, within a usable range");
        }
    }
}

// The finish forms' head: fun, lb, ub and the start, after the form's name.
enum { FINISH_FUN = 1, FINISH_LOWER, FINISH_UPPER, FINISH_START };

}  // namespace

void read_tarvomin_inputs(int nlhs, int nrhs, const mxArray* prhs[], TarvominInputs* inputs,
                          bool seed_per_start) {
    if (nrhs != TARVOMIN_INPUT_COUNT) {
        report_error(tarvomin_error_id::PRIVATE_INPUTS,
                     "tarvomin_mex is tarvomin's own: call tarvomin instead (it takes %d inputs)",
                     TARVOMIN_INPUT_COUNT);
    }
    if (nlhs > TARVOMIN_OUTPUT_COUNT) {
        report_error(tarvomin_error_id::PRIVATE_INPUTS,
                     "tarvomin_mex is tarvomin's own: call tarvomin instead (it gives %d results)",
                     TARVOMIN_OUTPUT_COUNT);
    }
    if (!is_function_handle(prhs[TIN_FUN])) reject(TIN_FUN, "a function handle");
    inputs->fun = prhs[TIN_FUN];

    const std::size_t count = mxGetNumberOfElements(prhs[TIN_LOWER]);
    if (count == 0 || count > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        reject(TIN_LOWER, "a real double array of 1 to 2^31 - 1 values");
    }
    inputs->lower = prhs[TIN_LOWER];
    inputs->dimension = static_cast<int>(count);
    inputs->lower_values = read_values(prhs, TIN_LOWER, count);
    inputs->upper_values = read_values(prhs, TIN_UPPER, count);
    inputs->resolution = read_values(prhs, TIN_RESOLUTION, count);
    require_finite_box(*inputs);

    inputs->refinement_limit = read_whole(prhs, TIN_REFINEMENT_CYCLES, 1);
    inputs->subdomain_limit = read_whole(prhs, TIN_SUBDOMAIN_CYCLES, 1);
    if (seed_per_start) {
        read_seeds(prhs, inputs);
    } else {
        inputs->seed = read_whole(prhs, TIN_SEED, std::numeric_limits<int32_t>::min());
        inputs->seeds = nullptr;
        inputs->start_count = 1;
    }
    inputs->target_cost = read_scalar(prhs, TIN_TARGET);
    inputs->max_time = read_scalar(prhs, TIN_MAX_TIME);
    if (!(inputs->max_time > 0)) reject(TIN_MAX_TIME, "a positive number of seconds");

    const mxArray* progress = prhs[TIN_PROGRESS];
    if (mxIsEmpty(progress)) {
        inputs->progress = nullptr;
    } else if (is_function_handle(progress)) {
        inputs->progress = progress;
    } else {
        reject(TIN_PROGRESS, "a function handle or empty");
    }
    inputs->progress_each_cycle = read_scalar(prhs, TIN_PROGRESS_EACH_CYCLE) != 0;
    inputs->display_lines = read_scalar(prhs, TIN_DISPLAY_LINES) != 0;
    inputs->max_evaluations = read_scalar(prhs, TIN_MAX_EVALUATIONS);
    if (!(inputs->max_evaluations >= 1) || inputs->max_evaluations != std::floor(inputs->max_evaluations)) {
        reject(TIN_MAX_EVALUATIONS, "a whole number of evaluations, at least 1, or Inf");
    }
}

void reject_private_input(const char* const* slot_names, int slot, const char* expected) {
    report_error(tarvomin_error_id::PRIVATE_INPUTS,
                 "tarvomin_mex is tarvomin's own: call tarvomin instead (input %d, %s, must be %s)",
                 slot + 1, slot_names[slot], expected);
}

const double* read_private_values(const char* const* slot_names, const mxArray* prhs[], int slot,
                                  std::size_t count) {
    if (!is_real_double_array(prhs[slot]) || mxGetNumberOfElements(prhs[slot]) != count) {
        reject_private_input(slot_names, slot, "a real double array with one value per variable");
    }
    return mxGetPr(prhs[slot]);
}

CostTarget fun_target(const mxArray* fun) {
    return {"fun",
            fun,
            true,
            tarvomin_error_id::OBJECTIVE_FAILED,
            tarvomin_error_id::OBJECTIVE_NO_RESULT,
            tarvomin_error_id::BAD_OBJECTIVE_RESULT};
}

bool is_call_form(int nrhs, const mxArray* prhs[], const char* name) {
    char form[16];
    return nrhs >= 1 && mxIsClass(prhs[0], "char") &&
           mxGetString(prhs[0], form, sizeof form) == 0 && std::strcmp(form, name) == 0;
}

void answer_availability(int nlhs, mxArray* plhs[], bool available) {
    if (nlhs > 1) {
        report_error(tarvomin_error_id::PRIVATE_INPUTS,
                     "tarvomin_mex is tarvomin's own: call tarvomin instead (it gives 1 "
                     "result here)");
    }
    plhs[0] = mxCreateLogicalScalar(available);
}

void read_finish_start(const FinishForm& form, int nlhs, int nrhs, const mxArray* prhs[],
                       FinishStart* start) {
    if (nlhs > form.output_count) {
        report_error(tarvomin_error_id::PRIVATE_INPUTS,
                     "tarvomin_mex is tarvomin's own: call tarvomin instead (the %s form: it "
                     "gives %d results)",
                     form.name, form.output_count);
    }
    if (nrhs != form.input_count) {
        report_error(tarvomin_error_id::PRIVATE_INPUTS,
                     "tarvomin_mex is tarvomin's own: call tarvomin instead (the %s form: it "
                     "takes 1 or %d inputs)",
                     form.name, form.input_count);
    }
    if (!is_function_handle(prhs[FINISH_FUN])) {
        reject_private_input(form.slot_names, FINISH_FUN, "a function handle");
    }
    start->fun = prhs[FINISH_FUN];
    const std::size_t count = mxGetNumberOfElements(prhs[FINISH_LOWER]);
    if (count == 0 || count > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        reject_private_input(form.slot_names, FINISH_LOWER, "a real double array of 1 to 2^31 - 1 values");
    }
    start->lower = prhs[FINISH_LOWER];
    start->dimension = static_cast<int>(count);
    start->lower_values = read_private_values(form.slot_names, prhs, FINISH_LOWER, count);
    start->upper_values = read_private_values(form.slot_names, prhs, FINISH_UPPER, count);
    start->start = read_private_values(form.slot_names, prhs, FINISH_START, count);
}

bool is_usable_range(double lower, double upper) {
    return std::isfinite(lower) && std::isfinite(upper) && lower <= upper && upper - lower <= AXIS_MAX_RANGE;
}

void require_variable_in_box(const char* const* slot_names, const FinishStart& start, int i) {
    const double lower = start.lower_values[i];
    const double upper = start.upper_values[i];
    if (!is_usable_range(lower, upper)) {
        reject_private_input(slot_names, FINISH_UPPER, "finite, at or above the lower bound, within a usable range");
    }
    if (!(start.start[i] >= lower && start.start[i] <= upper)) {
        reject_private_input(slot_names, FINISH_START, "a point inside the bounds");
    }
}

std::vector<int> free_variables(const FinishStart& start) {
    std::vector<int> free;
    for (int i = 0; i < start.dimension; ++i) {
        if (start.upper_values[i] > start.lower_values[i]) free.push_back(i);
    }
    return free;
}
