#include "tarvomin_phase_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bridged_search.h"
#include "error_ids.h"
#include "host_checks.h"
#include "tarvomin_batch.h"
#include "tarvomin_inputs.h"
#include "tarvomin_progress.h"

namespace {

// The largest whole number a double holds exactly, with all below it.
constexpr double LARGEST_WHOLE = 9007199254740992.0;

bool is_action(const mxArray* prhs[], const char* name) {
    char action[8];
    return mxIsClass(prhs[PR_ACTION], "char") && mxGetString(prhs[PR_ACTION], action, sizeof action) == 0 &&
           std::strcmp(action, name) == 0;
}

// The actions' names as the refusal lists them: 'a', 'b' or 'c'.
void list_actions(const std::vector<PhaseAction>& actions, char* text, std::size_t size) {
    text[0] = '\0';
    for (std::size_t k = 0; k < actions.size(); ++k) {
        const char* joint = k == 0 ? "" : k + 1 == actions.size() ? " or " : ", ";
        const std::size_t used = std::strlen(text);
        std::snprintf(text + used, size - used, "%s'%s'", joint, actions[k].name);
    }
}

}  // namespace

void run_phase_action(const char* form, const char* method, const std::vector<PhaseAction>& actions, int nlhs,
                      mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const PhaseAction* chosen = nullptr;
    for (const PhaseAction& action : actions) {
        if (is_action(prhs, action.name)) chosen = &action;
    }
    if (chosen == nullptr) {
        static const char* const names[] = {"call form", "action"};
        char expected[128];
        list_actions(actions, expected, sizeof expected);
        reject_private_input(names, PR_ACTION, expected);
    }
    const bool counts_fit = nrhs == chosen->input_count || nrhs == chosen->input_count - chosen->optional_inputs;
    if (!counts_fit || nlhs > chosen->output_count) {
        report_error(tarvomin_error_id::PRIVATE_INPUTS,
                     "tarvomin_mex is tarvomin's own: call tarvomin instead (as '%s' '%s' it takes "
                     "%d inputs and gives at most %d result%s)",
                     form, chosen->name, chosen->input_count, chosen->output_count,
                     chosen->output_count == 1 ? "" : "s");
    }
    bool failed = false;
    std::string refusal = chosen->handle(nlhs, plhs, nrhs, prhs, &failed);
    if (failed) raise_pending_error();
    if (refusal.empty()) return;
    // Copied out and the string freed first: the host's error call does not
    // return.
    char text[512];
    std::snprintf(text, sizeof text, "%s", refusal.c_str());
    std::string().swap(refusal);
    if (chosen->refused_id == tarvomin_error_id::PRIVATE_INPUTS) {
        report_error(chosen->refused_id,
                     "tarvomin_mex is tarvomin's own: call tarvomin instead (its %s settings "
                     "are not usable: %s)",
                     method, text);
    }
    report_error(chosen->refused_id, "its %s state is damaged: %s", method, text);
}

double read_phase_scalar(const char* const* slot_names, const mxArray* prhs[], int slot) {
    if (!is_real_numeric_scalar(prhs[slot])) reject_private_input(slot_names, slot, "a real scalar");
    return mxGetScalar(prhs[slot]);
}

const double* read_phase_vector(const char* const* slot_names, const mxArray* prhs[], int slot,
                                std::size_t count) {
    if (!is_real_double_array(prhs[slot]) || mxGetNumberOfElements(prhs[slot]) != count || count == 0) {
        reject_private_input(slot_names, slot, "a real double array with one value per moving variable");
    }
    return mxGetPr(prhs[slot]);
}

double read_whole_number(const char* const* slot_names, const mxArray* prhs[], int slot, double lowest,
                         double highest, const char* expected) {
    const double value = read_phase_scalar(slot_names, prhs, slot);
    if (!(value >= lowest && value <= highest && value == std::floor(value))) {
        reject_private_input(slot_names, slot, expected);
    }
    return value;
}

uint64_t read_phase_seed(const char* const* slot_names, const mxArray* prhs[], int slot) {
    return static_cast<uint64_t>(
        read_whole_number(slot_names, prhs, slot, 0, LARGEST_WHOLE, "a whole number from 0 to 2^53"));
}

bool read_phase_flag(const char* const* slot_names, const mxArray* prhs[], int slot) {
    const mxArray* flag = prhs[slot];
    if (!(mxIsLogical(flag) || is_real_numeric_scalar(flag)) || mxGetNumberOfElements(flag) != 1) {
        reject_private_input(slot_names, slot, "true or false");
    }
    return mxGetScalar(flag) != 0;
}

std::string read_phase_record(const mxArray* array,
                              const std::function<bool(const double*, std::size_t, std::string*)>& load) {
    if (!is_real_double_array(array)) return "it is not a column of real doubles";
    std::string error;
    if (!load(mxGetPr(array), mxGetNumberOfElements(array), &error)) return error;
    return "";
}

mxArray* rows_of(const std::vector<double>& points, int dimension) {
    const std::size_t rows = points.size() / static_cast<std::size_t>(dimension);
    mxArray* array = mxCreateDoubleMatrix(rows, static_cast<std::size_t>(dimension), mxREAL);
    double* matrix = mxGetPr(array);
    for (std::size_t k = 0; k < rows; ++k) {
        for (int i = 0; i < dimension; ++i) matrix[k + rows * i] = points[k * dimension + i];
    }
    return array;
}

namespace {

void read_phase_progress(const char* const* names, int nrhs, const mxArray* prhs[], int slot,
                         PhaseRunInputs* inputs) {
    if (nrhs == slot) return;
    const mxArray* progress = prhs[slot];
    if (!is_function_handle(progress) && !mxIsEmpty(progress)) {
        reject_private_input(names, slot, "a function handle or []");
    }
    const double every = read_whole_number(names, prhs, slot + 1, 1, 9e15, "a whole number from 1 to 9e15");
    if (is_function_handle(progress)) inputs->progress = progress;
    inputs->report_every = static_cast<long long>(every);
}

}  // namespace

void read_phase_run_inputs(const char* const* names, int nrhs, const mxArray* prhs[], int progress_slot,
                           PhaseRunInputs* inputs) {
    if (!is_function_handle(prhs[PR_FUN])) reject_private_input(names, PR_FUN, "a function handle");
    const mxArray* lower = prhs[PR_LOWER];
    if (!is_real_double_array(lower) || mxGetNumberOfElements(lower) == 0) {
        reject_private_input(names, PR_LOWER, "a real double array of the points' shape");
    }
    const std::size_t count = mxGetNumberOfElements(lower);
    const double* upper = read_phase_vector(names, prhs, PR_UPPER, count);
    const double* best = read_phase_vector(names, prhs, PR_BEST_POINT, count);
    const double best_cost = read_phase_scalar(names, prhs, PR_BEST_COST);
    const double cap = read_whole_number(names, prhs, PR_CAP, 1, 9e15, "a whole number from 1 to 9e15");
    const double target = read_phase_scalar(names, prhs, PR_TARGET);
    if (std::isnan(target)) reject_private_input(names, PR_TARGET, "a real scalar, not NaN");
    const double max_time = read_phase_scalar(names, prhs, PR_MAX_TIME);
    if (!(max_time > 0)) reject_private_input(names, PR_MAX_TIME, "a positive number of seconds");
    const bool vectorized = read_phase_flag(names, prhs, PR_VECTORIZED);
    const double return_after = read_phase_scalar(names, prhs, PR_RETURN_AFTER);
    if (!(return_after >= 0)) reject_private_input(names, PR_RETURN_AFTER, "seconds, not negative");
    read_phase_progress(names, nrhs, prhs, progress_slot, inputs);
    inputs->fun = prhs[PR_FUN];
    inputs->lower = lower;
    inputs->lower_values = mxGetPr(lower);
    inputs->upper_values = upper;
    inputs->count = count;
    inputs->best_point.assign(best, best + count);
    for (std::size_t i = 0; i < count; ++i) {
        if (upper[i] > inputs->lower_values[i]) inputs->free.push_back(static_cast<int>(i));
    }
    inputs->best_cost = best_cost;
    inputs->cap = static_cast<long long>(cap);
    inputs->target = target;
    inputs->max_time = max_time;
    inputs->vectorized = vectorized;
    inputs->return_after = return_after;
}

namespace {

// What one run call did: the best point and cost so far (NaN never wins,
// -Inf always does), its evaluations and why it returned.
struct PhaseRunResult {
    EvaluationRecord best;  // kept by record_cost, as the bridge keeps its own
    long long made = 0;
    long long batches = 0;      // evaluated, the last one also when cut short
    long long reported_at = 0;  // the evaluations at the latest progress call
    int code = RUN_SPENT_CAP;
};

bool progress_asks_to_stop(const PhaseRunInputs& inputs, PhaseRunResult* result, long long made) {
    result->reported_at = made;
    return finish_progress_asks_to_stop(inputs.progress, made, inputs.lower, result->best.point.data(),
                                        static_cast<int>(inputs.count), result->best.cost, result->batches);
}

// A batch for a fun of one point, watched: evaluated as evaluate_rows
// evaluates it (the deadline before each point after the first, the batch
// ended at a cost at or below target), a progress call whenever
// report_every evaluations have passed since the last. True when the
// progress function asked to stop; *costs the costs evaluated.
bool evaluate_watched(const PhaseRunInputs& inputs, const std::vector<double>& points, int take,
                      BridgeClock::time_point deadline, PhaseRunResult* result, std::vector<double>* costs) {
    const std::size_t full = inputs.count;
    costs->clear();
    for (int k = 0; k < take; ++k) {
        if (k > 0 && BridgeClock::now() >= deadline) return false;
        const double* point = &points[static_cast<std::size_t>(k) * full];
        costs->push_back(bridge_cost(point));
        record_cost(&result->best, point, full, costs->back());
        const long long made = result->made + k + 1;
        if (made - result->reported_at >= inputs.report_every && progress_asks_to_stop(inputs, result, made)) {
            return true;
        }
        if (costs->back() <= inputs.target && k + 1 < take) return false;
    }
    return false;
}

// One batch's costs through the bridge, the best kept; true when the
// progress function asked to stop.
bool evaluate_batch(const PhaseRunInputs& inputs, const std::vector<double>& points, int take,
                    BridgeClock::time_point deadline, PhaseRunResult* result, std::vector<double>* costs) {
    if (inputs.progress != nullptr && !inputs.vectorized) {
        return evaluate_watched(inputs, points, take, deadline, result, costs);
    }
    const std::size_t full = inputs.count;
    evaluate_rows(points.data(), take, static_cast<int>(full), inputs.target, deadline, inputs.vectorized, costs);
    for (std::size_t k = 0; k < costs->size(); ++k) record_cost(&result->best, &points[k * full], full, (*costs)[k]);
    return false;
}

void run_batches(const PhaseRunInputs& inputs, const BatchPhase& phase, PhaseRunResult* result) {
    const BridgeClock::time_point deadline = deadline_after(inputs.max_time);
    const BridgeClock::time_point hand_back = deadline_after(inputs.return_after);
    std::vector<double> points;
    std::vector<double> costs;
    for (;;) {
        if (result->best.cost <= inputs.target) {
            result->code = RUN_REACHED_TARGET;
            return;
        }
        if (result->made >= inputs.cap) {
            result->code = RUN_SPENT_CAP;
            return;
        }
        if (BridgeClock::now() >= deadline) {
            result->code = RUN_PASSED_TIME_LIMIT;
            return;
        }
        const int batch = phase.ask(inputs.cap - result->made, &points);
        if (batch == 0) {
            result->code = RUN_SPENT_CAP;
            return;
        }
        const int take = static_cast<int>(std::min<long long>(batch, inputs.cap - result->made));
        const bool stop = evaluate_batch(inputs, points, take, deadline, result, &costs);
        const int evaluated = static_cast<int>(costs.size());
        result->made += evaluated;
        if (evaluated > 0) ++result->batches;
        if (evaluated < batch || stop) {
            phase.leave_untold();
            result->code = stop                                ? RUN_STOPPED
                           : result->best.cost <= inputs.target ? RUN_REACHED_TARGET
                           : evaluated < take                   ? RUN_PASSED_TIME_LIMIT
                                                                : RUN_SPENT_CAP;
            return;
        }
        phase.tell(costs);
        // Watched, every batch told is reported as well.
        if (inputs.progress != nullptr && progress_asks_to_stop(inputs, result, result->made)) {
            result->code = RUN_STOPPED;
            return;
        }
        if (BridgeClock::now() >= hand_back) {
            result->code = RUN_HAND_BACK;
            return;
        }
    }
}

}  // namespace

bool run_phase_batches(int nlhs, mxArray* plhs[], const PhaseRunInputs& inputs, const BatchPhase& phase) {
    PhaseRunResult result;
    result.best = {true, inputs.best_cost, inputs.best_point};
    const PointShape shape = {mxGetNumberOfDimensions(inputs.lower), mxGetDimensions(inputs.lower)};
    return run_with_bridge(fun_target(inputs.fun), shape, [&] {
        run_batches(inputs, phase, &result);
        plhs[PRO_STATE] = phase.state_column();
        if (nlhs > PRO_BEST_POINT) {
            mxArray* point = mxCreateNumericArray(shape.dimension_count, shape.dimensions, mxDOUBLE_CLASS, mxREAL);
            std::copy(result.best.point.begin(), result.best.point.end(), mxGetPr(point));
            plhs[PRO_BEST_POINT] = point;
        }
        if (nlhs > PRO_BEST_COST) plhs[PRO_BEST_COST] = mxCreateDoubleScalar(result.best.cost);
        if (nlhs > PRO_MADE) plhs[PRO_MADE] = mxCreateDoubleScalar(static_cast<double>(result.made));
        if (nlhs > PRO_CODE) plhs[PRO_CODE] = mxCreateDoubleScalar(result.code);
        if (nlhs > PRO_BATCHES) plhs[PRO_BATCHES] = mxCreateDoubleScalar(static_cast<double>(result.batches));
    });
}
