#include "tarvomin_cmaes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bridged_search.h"
#include "cmaes.h"
#include "cost_bridge.h"
#include "error_ids.h"
#include "host_checks.h"
#include "tarvomin_batch.h"
#include "tarvomin_inputs.h"
#include "tarvomin_progress.h"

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

mxArray* state_column(const CmaesState& state) {
    mxArray* array = mxCreateDoubleMatrix(cmaes_state_length(state), 1, mxREAL);
    cmaes_save_state_to(state, mxGetPr(array));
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
    *result = state_column(state);
    return "";
}

// The state input as the record it holds; an empty text when it is one.
std::string read_state(const mxArray* prhs[], CmaesState* state) {
    const mxArray* array = prhs[CT_STATE];
    if (!is_real_double_array(array)) return "it is not a column of real doubles";
    std::string error;
    if (!cmaes_load_state_from(mxGetPr(array), mxGetNumberOfElements(array), state, &error)) return error;
    return "";
}

std::string ask(int nlhs, mxArray* plhs[], const mxArray* prhs[]) {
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
// told, until the cap, the target, the time limit or the moment to hand the
// state back (return_after seconds, for the caller's checkpoint).
enum CmaesRunSlot {
    CR_FORM,
    CR_ACTION,
    CR_STATE,
    CR_FUN,
    CR_LOWER,
    CR_UPPER,
    CR_BEST_POINT,
    CR_BEST_COST,
    CR_CAP,
    CR_TARGET,
    CR_MAX_TIME,
    CR_VECTORIZED,
    CR_RETURN_AFTER,
    CR_PROGRESS,
    CR_REPORT_EVERY,
    CMAES_RUN_INPUT_COUNT
};
// Without a progress function and its interval the run form takes two inputs
// fewer.
constexpr int CMAES_RUN_UNWATCHED_INPUT_COUNT = CR_PROGRESS;
enum CmaesRunOutput {
    CRO_STATE,
    CRO_BEST_POINT,
    CRO_BEST_COST,
    CRO_MADE,
    CRO_CODE,
    CRO_GENERATIONS,
    CMAES_RUN_OUTPUT_COUNT
};
// Why a run call returned: as tarvomin_mex('batch') says it, and 3 for the
// cap, 4 for the moment to hand the state back, 5 when the progress
// function asked to stop.
enum CmaesRunCode {
    RUN_REACHED_TARGET = 1,
    RUN_PASSED_TIME_LIMIT = 2,
    RUN_SPENT_CAP = 3,
    RUN_HAND_BACK = 4,
    RUN_STOPPED = 5
};

const char* const RUN_SLOT_NAMES[CMAES_RUN_INPUT_COUNT] = {
    "call form", "action",    "state",      "fun",        "lower bounds", "upper bounds",  "best point",
    "best cost", "evaluations", "target", "time limit", "vectorized",   "return after",
    "progress",  "report interval",
};

struct CmaesRunInputs {
    const mxArray* fun;
    const mxArray* lower;
    const double* lower_values;
    const double* upper_values;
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
// return.
void read_progress(int nrhs, const mxArray* prhs[], CmaesRunInputs* inputs) {
    if (nrhs == CMAES_RUN_UNWATCHED_INPUT_COUNT) return;
    const mxArray* progress = prhs[CR_PROGRESS];
    if (!is_function_handle(progress) && !mxIsEmpty(progress)) {
        reject_private_input(RUN_SLOT_NAMES, CR_PROGRESS, "a function handle or []");
    }
    const double every = read_scalar(RUN_SLOT_NAMES, prhs, CR_REPORT_EVERY);
    if (!(every >= 1 && every <= 9e15 && every == std::floor(every))) {
        reject_private_input(RUN_SLOT_NAMES, CR_REPORT_EVERY, "a whole number from 1 to 9e15");
    }
    if (is_function_handle(progress)) inputs->progress = progress;
    inputs->report_every = static_cast<long long>(every);
}

void read_run_inputs(int nrhs, const mxArray* prhs[], CmaesRunInputs* inputs) {
    const char* const* names = RUN_SLOT_NAMES;
    if (!is_function_handle(prhs[CR_FUN])) reject_private_input(names, CR_FUN, "a function handle");
    const mxArray* lower = prhs[CR_LOWER];
    if (!is_real_double_array(lower) || mxGetNumberOfElements(lower) == 0) {
        reject_private_input(names, CR_LOWER, "a real double array of the points' shape");
    }
    const std::size_t count = mxGetNumberOfElements(lower);
    const double* upper = read_vector(names, prhs, CR_UPPER, count);
    const double* best = read_vector(names, prhs, CR_BEST_POINT, count);
    const double best_cost = read_scalar(names, prhs, CR_BEST_COST);
    const double cap = read_scalar(names, prhs, CR_CAP);
    if (!(cap >= 1 && cap <= 9e15 && cap == std::floor(cap))) {
        reject_private_input(names, CR_CAP, "a whole number from 1 to 9e15");
    }
    const double target = read_scalar(names, prhs, CR_TARGET);
    if (std::isnan(target)) reject_private_input(names, CR_TARGET, "a real scalar, not NaN");
    const double max_time = read_scalar(names, prhs, CR_MAX_TIME);
    if (!(max_time > 0)) reject_private_input(names, CR_MAX_TIME, "a positive number of seconds");
    const mxArray* vectorized = prhs[CR_VECTORIZED];
    if (!(mxIsLogical(vectorized) || is_real_numeric_scalar(vectorized)) || mxGetNumberOfElements(vectorized) != 1) {
        reject_private_input(names, CR_VECTORIZED, "true or false");
    }
    const double return_after = read_scalar(names, prhs, CR_RETURN_AFTER);
    if (!(return_after >= 0)) reject_private_input(names, CR_RETURN_AFTER, "seconds, not negative");
    inputs->fun = prhs[CR_FUN];
    inputs->lower = lower;
    inputs->lower_values = mxGetPr(lower);
    inputs->upper_values = upper;
    inputs->best_point.assign(best, best + count);
    for (std::size_t i = 0; i < count; ++i) {
        if (upper[i] > inputs->lower_values[i]) inputs->free.push_back(static_cast<int>(i));
    }
    inputs->best_cost = best_cost;
    inputs->cap = static_cast<long long>(cap);
    inputs->target = target;
    inputs->max_time = max_time;
    inputs->vectorized = mxGetScalar(vectorized) != 0;
    inputs->return_after = return_after;
    read_progress(nrhs, prhs, inputs);
}

// What one run call did: the best point and cost so far (NaN never wins,
// -Inf always does), its evaluations and why it returned.
struct CmaesRunResult {
    EvaluationRecord best;  // kept by record_cost, as the bridge keeps its own
    long long made = 0;
    long long generations = 0;  // evaluated, the last one also when cut short
    long long reported_at = 0;  // the evaluations at the latest progress call
    int code = RUN_SPENT_CAP;
};

// A generation of a fun of one point, watched: evaluated as evaluate_rows
// evaluates it (the deadline before each point after the first, the
// generation ended at a cost at or below target), a progress call whenever
// report_every evaluations have passed since the last. True when the
// progress function asked to stop; *costs the costs evaluated.
bool evaluate_watched(const CmaesRunInputs& inputs, const std::vector<double>& points, int take, int full,
                      BridgeClock::time_point deadline, CmaesRunResult* result, std::vector<double>* costs) {
    costs->clear();
    for (int k = 0; k < take; ++k) {
        if (k > 0 && BridgeClock::now() >= deadline) return false;
        const double* point = &points[static_cast<std::size_t>(k) * full];
        costs->push_back(bridge_cost(point));
        record_cost(&result->best, point, static_cast<std::size_t>(full), costs->back());
        const long long made = result->made + k + 1;
        if (made - result->reported_at >= inputs.report_every) {
            result->reported_at = made;
            if (finish_progress_asks_to_stop(inputs.progress, made, inputs.lower, result->best.point.data(), full,
                                             result->best.cost, result->generations)) {
                return true;
            }
        }
        if (costs->back() <= inputs.target && k + 1 < take) return false;
    }
    return false;
}

void run_generations(const CmaesRunInputs& inputs, CmaesState* state, CmaesRunResult* result) {
    const BridgeClock::time_point deadline = deadline_after(inputs.max_time);
    const BridgeClock::time_point hand_back = deadline_after(inputs.return_after);
    const int n = state->settings.dimension;
    const std::size_t full = result->best.point.size();
    std::vector<double> moving;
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
        cmaes_ask(state, &moving);
        const int lambda = static_cast<int>(moving.size() / n);
        points.resize(static_cast<std::size_t>(lambda) * full);
        for (int k = 0; k < lambda; ++k) {
            double* point = &points[static_cast<std::size_t>(k) * full];
            for (std::size_t i = 0; i < full; ++i) point[i] = inputs.lower_values[i];
            for (int j = 0; j < n; ++j) point[inputs.free[j]] = moving[static_cast<std::size_t>(k) * n + j];
        }
        const int take = static_cast<int>(std::min<long long>(lambda, inputs.cap - result->made));
        bool stop = false;
        if (inputs.progress != nullptr && !inputs.vectorized) {
            stop = evaluate_watched(inputs, points, take, static_cast<int>(full), deadline, result, &costs);
        } else {
            evaluate_rows(points.data(), take, static_cast<int>(full), inputs.target, deadline, inputs.vectorized,
                          &costs);
            for (std::size_t k = 0; k < costs.size(); ++k) {
                record_cost(&result->best, &points[k * full], full, costs[k]);
            }
        }
        const int evaluated = static_cast<int>(costs.size());
        result->made += evaluated;
        if (evaluated > 0) ++result->generations;
        if (evaluated < lambda || stop) {
            // A generation cut short is never told; the state stays before
            // its ask.
            state->asked = false;
            result->code = stop                                ? RUN_STOPPED
                           : result->best.cost <= inputs.target ? RUN_REACHED_TARGET
                           : evaluated < take                   ? RUN_PASSED_TIME_LIMIT
                                                                : RUN_SPENT_CAP;
            return;
        }
        cmaes_tell(state, costs);
        // Watched, every generation told is reported as well.
        if (inputs.progress != nullptr) {
            result->reported_at = result->made;
            if (finish_progress_asks_to_stop(inputs.progress, result->made, inputs.lower, result->best.point.data(),
                                             static_cast<int>(full), result->best.cost, result->generations)) {
                result->code = RUN_STOPPED;
                return;
            }
        }
        if (BridgeClock::now() >= hand_back) {
            result->code = RUN_HAND_BACK;
            return;
        }
    }
}

// fun's failure leaves *failed set, for the caller to raise once this
// frame's vectors are gone.
std::string run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], bool* failed) {
    CmaesRunInputs inputs;
    read_run_inputs(nrhs, prhs, &inputs);
    CmaesState state;
    std::string error = read_state(prhs, &state);
    if (!error.empty()) return error;
    if (static_cast<int>(inputs.free.size()) != state.settings.dimension) {
        return "it is not for this box's moving variables";
    }
    if (state.asked) return "its generation was asked for and not yet told";
    CmaesRunResult result;
    result.best = {true, inputs.best_cost, inputs.best_point};
    const PointShape shape = {mxGetNumberOfDimensions(inputs.lower), mxGetDimensions(inputs.lower)};
    *failed = !run_with_bridge(fun_target(inputs.fun), shape, [&] {
        run_generations(inputs, &state, &result);
        plhs[CRO_STATE] = state_column(state);
        if (nlhs > CRO_BEST_POINT) {
            mxArray* point = mxCreateNumericArray(shape.dimension_count, shape.dimensions, mxDOUBLE_CLASS, mxREAL);
            std::copy(result.best.point.begin(), result.best.point.end(), mxGetPr(point));
            plhs[CRO_BEST_POINT] = point;
        }
        if (nlhs > CRO_BEST_COST) plhs[CRO_BEST_COST] = mxCreateDoubleScalar(result.best.cost);
        if (nlhs > CRO_MADE) plhs[CRO_MADE] = mxCreateDoubleScalar(static_cast<double>(result.made));
        if (nlhs > CRO_CODE) plhs[CRO_CODE] = mxCreateDoubleScalar(result.code);
        if (nlhs > CRO_GENERATIONS) {
            plhs[CRO_GENERATIONS] = mxCreateDoubleScalar(static_cast<double>(result.generations));
        }
    });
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
    bool failed = false;
    if (is_action(prhs, "start")) {
        require_counts("start", nlhs, nrhs, CMAES_START_INPUT_COUNT, 1);
        refusal = start_state(prhs, &plhs[0]);
    } else if (is_action(prhs, "ask")) {
        require_counts("ask", nlhs, nrhs, 3, 2);
        refusal = ask(nlhs, plhs, prhs);
        refused_id = tarvomin_error_id::BAD_CHECKPOINT;
    } else if (is_action(prhs, "run")) {
        const int inputs = nrhs == CMAES_RUN_UNWATCHED_INPUT_COUNT ? nrhs : CMAES_RUN_INPUT_COUNT;
        require_counts("run", nlhs, nrhs, inputs, CMAES_RUN_OUTPUT_COUNT);
        refusal = run(nlhs, plhs, nrhs, prhs, &failed);
        refused_id = tarvomin_error_id::BAD_CHECKPOINT;
    } else if (is_action(prhs, "tell")) {
        require_counts("tell", nlhs, nrhs, 4, 2);
        refusal = tell(nlhs, plhs, prhs);
        refused_id = tarvomin_error_id::BAD_CHECKPOINT;
    } else {
        reject_private_input(STEP_SLOT_NAMES, CT_ACTION, "'start', 'ask', 'tell' or 'run'");
    }
    if (failed) raise_pending_error();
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
