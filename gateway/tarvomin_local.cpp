#include "tarvomin_local.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "bridged_search.h"
#include "cost_bridge.h"
#include "error_ids.h"
#include "host_checks.h"
#include "tarvomin_inputs.h"
#include "tarvomin_progress.h"

#if defined(TARVOMEX_HAVE_NLOPT)
#include <nlopt.h>
#endif

namespace {

enum LocalInputSlot {
    LIN_FORM,
    LIN_FUN,
    LIN_LOWER,
    LIN_UPPER,
    LIN_START,
    LIN_START_COST,
    LIN_METHOD,
    LIN_STEP,
    LIN_MAX_EVALUATIONS,
    LIN_TOLERANCE,
    LIN_TARGET,
    LIN_MAX_TIME,
    LIN_PROGRESS,
    LIN_REPORT_EVERY,
    LOCAL_INPUT_COUNT
};

enum LocalOutputSlot { LOUT_FVAL, LOUT_X, LOUT_FUNC_COUNT, LOUT_CODE, LOUT_MESSAGE, LOCAL_OUTPUT_COUNT };

const char* const SLOT_NAMES[LOCAL_INPUT_COUNT] = {
    "call form", "fun",    "lower bounds",    "upper bounds", "start point", "start cost",
    "method",    "steps",  "evaluations",     "tolerances",   "objective limit", "time limit",
    "progress",  "report interval",
};

const char* const METHOD_NAMES[] = {"bobyqa", "sbplx", "cobyla"};
constexpr int METHOD_COUNT = 3;

struct LocalInputs : FinishStart {
    double start_cost;
    int method;  // index into METHOD_NAMES
    const double* step;
    long long max_evaluations;
    const double* tolerance;
    double target;
    double max_time;
    const mxArray* progress;  // nullptr when nobody watches
    long long report_every;   // evaluations between progress calls
};

[[noreturn]] void reject(int slot, const char* expected) {
    reject_private_input(SLOT_NAMES, slot, expected);
}

const double* read_values(const mxArray* prhs[], int slot, std::size_t count) {
    return read_private_values(SLOT_NAMES, prhs, slot, count);
}

double read_scalar(const mxArray* prhs[], int slot) {
    if (!is_real_numeric_scalar(prhs[slot])) reject(slot, "a real scalar");
    return mxGetScalar(prhs[slot]);
}

int read_method(const mxArray* array) {
    char name[16];
    if (mxIsClass(array, "char") && mxGetString(array, name, sizeof name) == 0) {
        for (int i = 0; i < METHOD_COUNT; ++i) {
            if (std::strcmp(name, METHOD_NAMES[i]) == 0) return i;
        }
    }
    reject(LIN_METHOD, "'bobyqa', 'sbplx' or 'cobyla'");
}

void require_box_and_start(const LocalInputs& inputs) {
    for (int i = 0; i < inputs.dimension; ++i) {
        require_variable_in_box(SLOT_NAMES, inputs, i);
        // A fraction of a range a few subnormal steps wide rounds to 0:
        // configure gives NLopt the smallest positive step then.
        if (!(std::isfinite(inputs.step[i]) && inputs.step[i] >= 0)) {
            reject(LIN_STEP, "finite and not negative");
        }
        if (!(std::isfinite(inputs.tolerance[i]) && inputs.tolerance[i] >= 0)) {
            reject(LIN_TOLERANCE, "finite and not negative");
        }
    }
}

void read_local_inputs(int nlhs, int nrhs, const mxArray* prhs[], LocalInputs* inputs) {
    read_finish_start({"local", LOCAL_INPUT_COUNT, LOCAL_OUTPUT_COUNT, SLOT_NAMES}, nlhs, nrhs, prhs,
                      inputs);
    const auto count = static_cast<std::size_t>(inputs->dimension);
    // Any cost: a start whose cost is NaN or infinite is improved on by the
    // first finite cost, and one of -Inf by none.
    inputs->start_cost = read_scalar(prhs, LIN_START_COST);
    inputs->method = read_method(prhs[LIN_METHOD]);
    inputs->step = read_values(prhs, LIN_STEP, count);
    const double evaluations = read_scalar(prhs, LIN_MAX_EVALUATIONS);
    if (!(evaluations >= 1 && evaluations <= std::numeric_limits<int>::max()) ||
        evaluations != std::floor(evaluations)) {
        reject(LIN_MAX_EVALUATIONS, "a whole number from 1 to 2^31 - 1");
    }
    inputs->max_evaluations = static_cast<long long>(evaluations);
    inputs->tolerance = read_values(prhs, LIN_TOLERANCE, count);
    require_box_and_start(*inputs);
    inputs->target = read_scalar(prhs, LIN_TARGET);
    if (std::isnan(inputs->target)) reject(LIN_TARGET, "a real scalar, not NaN");
    inputs->max_time = read_scalar(prhs, LIN_MAX_TIME);
    if (!(inputs->max_time > 0)) reject(LIN_MAX_TIME, "a positive number of seconds");
    const mxArray* progress = prhs[LIN_PROGRESS];
    inputs->progress = nullptr;
    if (is_function_handle(progress)) {
        inputs->progress = progress;
    } else if (!mxIsEmpty(progress)) {
        reject(LIN_PROGRESS, "a function handle or []");
    }
    const double every = read_scalar(prhs, LIN_REPORT_EVERY);
    if (!(every >= 1 && every <= std::numeric_limits<int>::max()) || every != std::floor(every)) {
        reject(LIN_REPORT_EVERY, "a whole number from 1 to 2^31 - 1");
    }
    inputs->report_every = static_cast<long long>(every);
}

#if defined(TARVOMEX_HAVE_NLOPT)

struct LocalResult {
    double cost;
    std::vector<double> point;
    long long evaluations;
    int code;  // nlopt_result
    std::string message;
};

// Why NLopt stopped, as the end of a sentence, for each result it can give.
const char* reason_of(int code) {
    switch (static_cast<nlopt_result>(code)) {
        case NLOPT_SUCCESS: return "it converged";
        case NLOPT_STOPVAL_REACHED: return "the cost reached the objective limit";
        case NLOPT_FTOL_REACHED: return "the cost changed by less than its tolerance";
        case NLOPT_XTOL_REACHED: return "its steps became smaller than the resolution";
        case NLOPT_MAXEVAL_REACHED: return "the evaluation budget was reached";
        case NLOPT_MAXTIME_REACHED: return "the time limit passed";
        case NLOPT_FAILURE: return "it failed";
        case NLOPT_INVALID_ARGS: return "it refused its settings";
        case NLOPT_OUT_OF_MEMORY: return "it ran out of memory";
        case NLOPT_ROUNDOFF_LIMITED: return "rounding errors kept it from further progress";
        case NLOPT_FORCED_STOP: return "an output function asked to stop";
        default: break;
    }
    return "it gave an unknown result";
}

std::string stop_message(const LocalInputs& inputs, long long evaluations, int code) {
    char text[256];
    std::snprintf(text, sizeof text, "NLopt's %s stopped after %lld evaluation%s: %s.",
                  METHOD_NAMES[inputs.method], evaluations, evaluations == 1 ? "" : "s",
                  reason_of(code));
    return text;
}

void fill_results(int nlhs, mxArray* plhs[], const LocalInputs& inputs, const LocalResult& result) {
    plhs[LOUT_FVAL] = mxCreateDoubleScalar(result.cost);
    if (nlhs > LOUT_X) {
        mxArray* x = mxCreateNumericArray(mxGetNumberOfDimensions(inputs.lower),
                                          mxGetDimensions(inputs.lower), mxDOUBLE_CLASS, mxREAL);
        copy_vector(inputs.dimension, result.point.data(), mxGetPr(x));
        plhs[LOUT_X] = x;
    }
    if (nlhs > LOUT_FUNC_COUNT) {
        plhs[LOUT_FUNC_COUNT] = mxCreateDoubleScalar(static_cast<double>(result.evaluations));
    }
    if (nlhs > LOUT_CODE) plhs[LOUT_CODE] = mxCreateDoubleScalar(result.code);
    if (nlhs > LOUT_MESSAGE) plhs[LOUT_MESSAGE] = mxCreateString(result.message.c_str());
}

// NLopt draws no random numbers in the methods offered here; its generator
// is seeded all the same, so that a result never depends on the clock.
constexpr unsigned long NLOPT_SEED = 1;

const nlopt_algorithm ALGORITHMS[METHOD_COUNT] = {NLOPT_LN_BOBYQA, NLOPT_LN_SBPLX,
                                                  NLOPT_LN_COBYLA};

struct OptimizerRelease {
    void operator()(nlopt_opt optimizer) const { nlopt_destroy(optimizer); }
};
using Optimizer = std::unique_ptr<std::remove_pointer_t<nlopt_opt>, OptimizerRelease>;

// What the objective callback works with: the full point (fixed variables
// at their value), the lowest cost and its point (kept as the bridge keeps
// its record: NaN never wins, -Inf always does), and a failure of fun, kept
// until NLopt has returned.
struct LocalRun {
    const LocalInputs* inputs;
    std::vector<int> free;
    std::vector<double> point;
    EvaluationRecord best;
    double worst_cost;  // the highest finite cost seen, -Inf before any
    bool budget_stop = false;
    bool stop_requested = false;  // the progress function asked to stop
    bool lost_precision = false;  // NLopt asked about a point that is not a number
    bool lowest_cost = false;     // fun returned -Inf, which nothing improves on
    long long reported_at = 0;    // the evaluations at the latest progress call
    std::exception_ptr failure;
    nlopt_opt optimizer = nullptr;

    // NLopt's cost for NaN, Inf and the calls after a stop: above every
    // finite cost seen, and finite, so that its models stay finite.
    double penalty() const {
        const double above = worst_cost + std::max(1.0, std::fabs(worst_cost));
        return std::isfinite(above) ? above : std::numeric_limits<double>::max();
    }
};

void note_cost(LocalRun& run, double cost) {
    record_cost(&run.best, run.point.data(), run.point.size(), cost);
    if (std::isfinite(cost)) run.worst_cost = std::max(run.worst_cost, cost);
}

// progress(funccount, x, fval) -> stop, with the run's evaluations and its
// best so far, every report_every evaluations: how the output functions and
// the display follow a local run.
bool progress_asks_to_stop(LocalRun& run) {
    const LocalInputs& inputs = *run.inputs;
    const long long made = bridge_state.evaluation_count;
    if (inputs.progress == nullptr || made - run.reported_at < inputs.report_every) return false;
    run.reported_at = made;
    return finish_progress_asks_to_stop(inputs.progress, made, inputs.lower, run.best.point.data(),
                                        inputs.dimension, run.best.cost, 0);
}

// NLopt's objective. Nothing may unwind through NLopt's C frames: any
// exception (an error or an interrupt in fun, a result the bridge refuses)
// is kept, and NLopt is told to stop.
double local_objective(unsigned count, const double* z, double*, void* data) {
    LocalRun& run = *static_cast<LocalRun*>(data);
    if (run.failure || run.stop_requested || bridge_state.evaluation_count >= run.inputs->max_evaluations) {
        run.budget_stop = !run.failure && !run.stop_requested;
        nlopt_force_stop(run.optimizer);
        return run.penalty();
    }
    // Costs near the largest double overflow NLopt's models, which then
    // ask for NaN coordinates: fun never sees such a point.
    for (unsigned i = 0; i < count; ++i) {
        if (std::isnan(z[i])) {
            run.lost_precision = true;
            nlopt_force_stop(run.optimizer);
            return run.penalty();
        }
    }
    try {
        const LocalInputs& inputs = *run.inputs;
        for (unsigned i = 0; i < count; ++i) {
            // NLopt keeps its points in the box; this only guards its last bit.
            const int k = run.free[i];
            run.point[k] = std::min(std::max(z[i], inputs.lower_values[k]), inputs.upper_values[k]);
        }
        const double cost = bridge_cost(run.point.data());
        note_cost(run, cost);
        if (cost == -HUGE_VAL) {
            // The lowest cost there is: it reaches every objective limit.
            run.lowest_cost = true;
            nlopt_force_stop(run.optimizer);
        } else if (progress_asks_to_stop(run)) {
            run.stop_requested = true;
            nlopt_force_stop(run.optimizer);
        }
        return std::isfinite(cost) ? cost : run.penalty();
    } catch (...) {
        run.failure = std::current_exception();
        nlopt_force_stop(run.optimizer);
        return run.penalty();
    }
}

// The settings of one NLopt run over the free variables; the first that
// NLopt refuses gives the result.
nlopt_result configure(nlopt_opt optimizer, const LocalInputs& inputs, const LocalRun& run) {
    const std::size_t n = run.free.size();
    std::vector<double> lower(n), upper(n), step(n), tolerance(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int k = run.free[i];
        lower[i] = inputs.lower_values[k];
        upper[i] = inputs.upper_values[k];
        // BOBYQA refuses a first step beyond half a variable's range; a step
        // that rounded to 0 in a subnormal range is the least there is.
        step[i] = std::max(std::min(inputs.step[k], 0.5 * (upper[i] - lower[i])),
                           std::numeric_limits<double>::denorm_min());
        tolerance[i] = inputs.tolerance[k];
    }
    const int max_evaluations = static_cast<int>(inputs.max_evaluations);
    const nlopt_result results[] = {
        nlopt_set_lower_bounds(optimizer, lower.data()),
        nlopt_set_upper_bounds(optimizer, upper.data()),
        nlopt_set_min_objective(optimizer, local_objective, const_cast<LocalRun*>(&run)),
        nlopt_set_maxeval(optimizer, max_evaluations),
        nlopt_set_initial_step(optimizer, step.data()),
        nlopt_set_xtol_abs(optimizer, tolerance.data()),
        nlopt_set_stopval(optimizer, inputs.target),
        nlopt_set_maxtime(optimizer, std::isfinite(inputs.max_time) ? inputs.max_time : 0.0),
    };
    for (nlopt_result result : results) {
        if (result < 0) return result;
    }
    return NLOPT_SUCCESS;
}

// One NLopt run; a failure of fun is raised again once NLopt's state is
// released.
void optimize(LocalRun& run, int* code) {
    std::vector<double> z;
    for (int k : run.free) z.push_back(run.point[k]);
    nlopt_result result = NLOPT_OUT_OF_MEMORY;
    {
        const Optimizer optimizer(nlopt_create(ALGORITHMS[run.inputs->method],
                                               static_cast<unsigned>(run.free.size())));
        if (optimizer) {
            run.optimizer = optimizer.get();
            result = configure(optimizer.get(), *run.inputs, run);
            if (result >= 0) {
                nlopt_srand(NLOPT_SEED);
                double cost = 0;
                result = nlopt_optimize(optimizer.get(), z.data(), &cost);
            }
            run.optimizer = nullptr;
        }
    }
    if (run.failure) std::rethrow_exception(run.failure);
    if (result == NLOPT_FORCED_STOP && run.budget_stop) result = NLOPT_MAXEVAL_REACHED;
    if (result == NLOPT_FORCED_STOP && run.lost_precision) result = NLOPT_ROUNDOFF_LIMITED;
    if (result == NLOPT_FORCED_STOP && run.lowest_cost) result = NLOPT_STOPVAL_REACHED;
    *code = result;
}

LocalResult run_local(const LocalInputs& inputs) {
    LocalRun run;
    run.inputs = &inputs;
    run.point.assign(inputs.start, inputs.start + inputs.dimension);
    run.best = {true, inputs.start_cost, run.point};
    run.worst_cost = std::isfinite(inputs.start_cost) ? inputs.start_cost : -HUGE_VAL;
    run.free = free_variables(inputs);
    int code = NLOPT_SUCCESS;
    if (!run.free.empty()) optimize(run, &code);
    const long long evaluations = bridge_state.evaluation_count;
    return {run.best.cost, run.best.point, evaluations, code,
            stop_message(inputs, evaluations, code)};
}

#endif

}  // namespace

bool is_local_call(int nrhs, const mxArray* prhs[]) { return is_call_form(nrhs, prhs, "local"); }

void run_local_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
#if defined(TARVOMEX_HAVE_NLOPT)
    constexpr bool available = true;
#else
    constexpr bool available = false;
#endif
    if (nrhs == 1) {
        answer_availability(nlhs, plhs, available);
        return;
    }
    LocalInputs inputs;
    read_local_inputs(nlhs, nrhs, prhs, &inputs);
#if defined(TARVOMEX_HAVE_NLOPT)
    const PointShape shape = {mxGetNumberOfDimensions(inputs.lower), mxGetDimensions(inputs.lower)};
    const bool done = run_with_bridge(fun_target(inputs.fun), shape, [&] {
        fill_results(nlhs, plhs, inputs, run_local(inputs));
    });
    if (!done) raise_pending_error();
#else
    report_error(tarvomin_error_id::HYBRID_UNAVAILABLE, "%s", tarvomin_error_id::NLOPT_MISSING);
#endif
}
