// Fuzz target: tarvomin's private mexFunction through the stand-in host, with
// random input lists, a random fun and a random progress function. Every call
// must end with its results or with the right error, and leave no array and
// no engine allocation alive. Whatever fun and the progress function do in
// between (seed the engine's generator, run searches of their own, call
// tarvomin_mex again), fun must be asked about exactly the points the engine
// run alone asks about (NaN costs reach it as +Inf), and the progress
// function and the results must show the call's best so far: the lowest
// cost fun gave (NaN only when nothing else), at the engine's best point
// when the engine holds that cost. The time limit and the evaluation limit
// may end the search after any evaluation.
//
// The local form ('local' first, the NLopt finish) is fuzzed too: its own
// checks are those of any call (the right error or results, nothing left
// alive), and a finished run must give the lowest finite cost fun gave below
// the start's, inside the box and the budget, fixed variables held.
//
// The starts-in-step form ('vectorized' first, one seed per start, a fun
// that takes one point per row) is fuzzed too: each call must carry two rows
// per start still running, each start's results must be those of the engine
// alone with its seed, and every bad result must end the call with its own
// error and nothing left alive. Its fun's costs depend only on the point, so
// that the engine alone can be given them; its progress input is always
// empty.
//
// Input format, read byte by byte from the front (missing bytes read as 0):
//   nrhs (13 unless the byte is 224 or more, then byte % 14; 200 to 223 is
//     the local form: 14 inputs below 212, otherwise byte - 211; 190 to 199
//     the starts-in-step form with 13 inputs after its name), nlhs % 7,
//   per input: kind, shape, then one value code per element (see
//     fuzz_support.h); kind % 19 is one of the sixteen basic classes, the
//     slot's own function handle (16: fun in input 1, the progress function
//     elsewhere), a handle to a missing function (17) or two handles (18);
//     (kind / 19) % 3 + 1 pages for the basic classes,
//   fun's script: length % 9, then per entry: operation, parameter,
//   then fun's late step: call number (byte * 3, 0 = none), operation, parameter,
//   the progress function's script: length % 6, then per entry: operation, parameter,
//   then its late step: call number (byte, 0 = none), operation, parameter.
// Call i (from 0) of either function follows its script entry i % length (an
// empty script is the bowl, or "go on"), except at its late step's call.
// The starts-in-step form reads its 13 inputs as above (the seeds are input
// 7), then fun's script: length % 9, then per entry an operation and a
// parameter, one entry per call of fun.
// The local form reads its inputs 2 to nrhs as above, except input 7, the
// method: byte % 5 picks bobyqa, sbplx, cobyla, newuoa or (4) an input read
// as above; then fun's script, and no progress script.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "cost_bridge.h"
#include "error_ids.h"
#include "../gateway/cycle_snapshot.h"
#include "fuzz_support.h"
#include "search.h"
#include "standin_host.h"

namespace {

using namespace fuzz;

namespace id = tarvomin_error_id;

constexpr int INPUT_COUNT = 13;
constexpr int OUTPUT_COUNT = 5;
// A search never asks fun for more: longer ones end with this host error.
constexpr int CALL_BUDGET = 300;
const char* const FUN_NAME = "fun";
const char* const PROGRESS_NAME = "progress";

InputPlan read_input(Bytes& bytes, int slot) {
    InputPlan plan;
    const uint8_t kind_byte = bytes.next();
    const int kind = kind_byte % 19;
    if (kind < 16) {
        fuzz::set_basic_kind(plan, kind);
        // Sparse arrays have two dimensions only.
        if (!plan.sparse) plan.pages = 1 + (kind_byte / 19) % 3;
        fuzz::read_shape_and_values(bytes, plan);
        return plan;
    }
    bytes.next();  // the shape byte, unused
    plan.class_name = "function_handle";
    plan.rows = 1;
    plan.columns = kind == 18 ? 2 : 1;
    plan.handle_name = kind == 17 ? "missing_function" : slot == 0 ? FUN_NAME : PROGRESS_NAME;
    plan.values.assign(plan.elements(), 0.0);
    return plan;
}

// ---------------------------------------------------------------------------
// Scripts.

enum class FunOp {
    BOWL,
    NAN_COST,
    PLUS_INF,
    MINUS_INF,
    PALETTE_COST,
    OTHER_CLASS,  // a single, int32 or int64 scalar
    COMPLEX,
    NON_SCALAR,
    EMPTY,
    NON_NUMERIC,
    NO_RESULT,
    ERROR,
    UNDEFINED_CALL,  // calls a function that does not exist, uncaught
    INTERRUPT,
    NESTED_UNCAUGHT,
    NESTED_CAUGHT,
    RESEED,
    INNER_SEARCH,
    FLAT,
    COUNT
};

enum class ProgressOp {
    GO_ON,
    STOP,
    NUMERIC,
    EMPTY,
    CHAR,
    TWO_TRUES,
    NOTHING,
    ERROR,
    INTERRUPT,
    NESTED_UNCAUGHT,
    NESTED_CAUGHT,
    RESEED,
    INNER_SEARCH,
    UNDEFINED_CALL,
    COUNT
};

struct Step {
    int operation;
    uint8_t parameter;
};

struct Script {
    std::vector<Step> steps;
    int late_call = 0;  // 0: none
    Step late{};

    Step at(int call, int default_operation) const {
        if (late_call != 0 && call == late_call) return late;
        if (steps.empty()) return {default_operation, 0};
        return steps[static_cast<std::size_t>(call) % steps.size()];
    }
};

Script read_script(Bytes& bytes, int length_modulus, int operations, int late_factor) {
    Script script;
    const int length = bytes.next() % length_modulus;
    for (int i = 0; i < length; ++i) {
        const int operation = bytes.next() % operations;
        script.steps.push_back({operation, bytes.next()});
    }
    script.late_call = bytes.next() * late_factor;
    const int operation = bytes.next() % operations;
    script.late = {operation, bytes.next()};
    return script;
}

// ---------------------------------------------------------------------------
// The state of the input being run.

struct ProgressRecord {
    std::string state;
    std::vector<double> x;
    double funccount, fval, iteration, boxwidth;
    bool show_line;
    int fun_calls;  // fun's evaluations when the call came
    bool stop;      // the answer asks to stop
};

struct Run {
    std::vector<InputPlan> plans;
    int nlhs = 0;
    // The settings of a valid call.
    int dimension = 0;
    std::vector<mwSize> shape;
    std::vector<double> lower, upper, resolution;
    long long refinement = 0, subdomain = 0;
    int32_t seed = 0;
    double target = 0, max_time = 0, max_evaluations = 0;
    bool progress = false, each_cycle = false, display = false;

    Script fun_script, progress_script;
    std::vector<std::vector<double>> points;  // every point fun was asked about
    std::vector<double> costs;                // fun's usable costs, in order
    std::vector<ProgressRecord> progress_calls;
    std::size_t live_at_first_call = 0;
    bool failed = false;  // fun or the progress function failed; the call must end
    Expected expected;
    // A handle to a function that does not exist: the host's error at its
    // first call.
    bool fun_missing = false;
    bool progress_missing = false;
};
Run* active = nullptr;

void note_failure(Outcome outcome, const std::string& identifier, const std::string& message) {
    require(!active->failed, "a host function was called after a failure");
    active->failed = true;
    active->expected = {outcome, identifier, message};
}

const char* const OTHER_CLASSES[] = {"single", "int32", "int64"};

// The cost fun's step gives at a point, when the step gives a usable one:
// what the bridge then reads, and the engine alone is given.
bool usable_cost(const Step& step, const double* x, int n, double* cost) {
    switch (static_cast<FunOp>(step.operation)) {
        case FunOp::BOWL:
        case FunOp::NESTED_CAUGHT:
        case FunOp::RESEED:
        case FunOp::INNER_SEARCH:
            *cost = bowl(x, n);
            return true;
        case FunOp::NAN_COST: *cost = kNaN; return true;
        case FunOp::PLUS_INF: *cost = kInf; return true;
        case FunOp::MINUS_INF: *cost = -kInf; return true;
        case FunOp::PALETTE_COST: *cost = PALETTE[step.parameter % PALETTE_SIZE]; return true;
        case FunOp::FLAT: *cost = 1.0; return true;
        case FunOp::OTHER_CLASS:
            // int64 is held as a double by the stand-in, like a double.
            *cost = fuzz::value_in_class(OTHER_CLASSES[step.parameter % 3], bowl(x, n));
            return true;
        default: return false;
    }
}

// The engine's generator disturbed, as a host function might.
void reseed(uint8_t parameter) {
    random_seed(static_cast<int32_t>(parameter) * 7919 - 3);
    for (int i = 0; i < parameter % 7; ++i) random_next();
}

// A search of the engine's own inside a host call.
void inner_search(uint8_t parameter) {
    SearchContext* inner = context_create(1 + parameter % 2, 2, 2, -1e300);
    for (int i = 0; i < inner->dimension; ++i) inner->axes[i] = axis_create(-1, 1 + i);
    inner->cost_function = [](SearchContext*, const double* x) { return x[0]; };
    inner->seed = parameter;
    run_search(inner);
    context_release(inner);
}

// A call of tarvomin_mex from inside fun or the progress function: it must be
// refused, creating nothing, whatever its inputs.
void call_nested(uint8_t parameter, bool let_through) {
    std::vector<mxArray*> args;
    if (parameter & 2) {
        args = {standin::create_handle(FUN_NAME),    standin::create_scalar(0),
                standin::create_scalar(1),           standin::create_scalar(1e-3),
                standin::create_scalar(1),           standin::create_scalar(1),
                standin::create_scalar(1),           standin::create_scalar(-kInf),
                standin::create_scalar(kInf),        standin::create_matrix(0, 0, {}),
                mxCreateLogicalScalar(false),        mxCreateLogicalScalar(false)};
    }
    const standin::HostError error =
        refused_nested_call(std::move(args), OUTPUT_COUNT, id::NESTED_CALL);
    if (let_through) {
        note_failure(Outcome::HOST_ERROR, id::NESTED_CALL, error.message);
        throw error;
    }
}

[[noreturn]] void call_undefined() {
    mxArray* argument = nullptr;
    mxArray* result = nullptr;
    try {
        mexCallMATLAB(1, &result, 0, &argument, "no_such_function");
    } catch (const standin::HostError& e) {
        note_failure(Outcome::HOST_ERROR, e.identifier, e.message);
        throw;
    }
    fail("the stand-in found a function that does not exist");
}

bool is_point_of_shape(const mxArray* x) {
    if (!mxIsDouble(x) || mxIsComplex(x)) return false;
    const mwSize count = mxGetNumberOfDimensions(x);
    const mwSize* dimensions = mxGetDimensions(x);
    return std::vector<mwSize>(dimensions, dimensions + count) == active->shape;
}

std::vector<double> values_of(const mxArray* x) {
    const double* data = mxGetPr(x);
    return std::vector<double>(data, data + mxGetNumberOfElements(x));
}

void fun(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    require(!active->failed, "fun was called after a failure");
    require(nlhs == 1 && nrhs == 1, "fun called with other than one input and one result");
    const mxArray* x = prhs[0];
    require(standin::is_live(x), "fun was handed an array that is not live");
    require(is_point_of_shape(x), "fun was not handed a real double array of lb's shape");
    const int call = static_cast<int>(active->points.size());
    if (call == 0) active->live_at_first_call = standin::live_arrays();
    require(standin::live_arrays() == active->live_at_first_call,
            "live arrays at fun's calls change with the evaluations");
    const double* point = mxGetPr(x);
    // The MEX refuses bounds given upside down, so every point lies in its box.
    require_within_bounds(point, active->lower, active->upper, active->dimension);
    active->points.emplace_back(point, point + active->dimension);
    show_point("fun", call, point, active->dimension);
    if (call >= CALL_BUDGET) {
        note_failure(Outcome::HOST_ERROR, "fuzz:budget", "search longer than the budget");
        throw standin::HostError{"fuzz:budget", "search longer than the budget"};
    }

    const Step step = active->fun_script.at(call, static_cast<int>(FunOp::BOWL));
    double cost = 0;
    if (usable_cost(step, point, active->dimension, &cost)) active->costs.push_back(cost);
    mxArray* result = nullptr;
    const std::string bad = id::BAD_OBJECTIVE_RESULT;
    switch (static_cast<FunOp>(step.operation)) {
        case FunOp::RESEED:
            reseed(step.parameter);
            result = standin::create_scalar(cost);
            break;
        case FunOp::INNER_SEARCH:
            inner_search(step.parameter);
            result = standin::create_scalar(cost);
            break;
        case FunOp::NESTED_CAUGHT:
            call_nested(step.parameter, false);
            result = standin::create_scalar(cost);
            break;
        case FunOp::OTHER_CLASS:
            result = standin::create_array(OTHER_CLASSES[step.parameter % 3], 1, 1, {cost});
            break;
        case FunOp::BOWL:
        case FunOp::NAN_COST:
        case FunOp::PLUS_INF:
        case FunOp::MINUS_INF:
        case FunOp::PALETTE_COST:
        case FunOp::FLAT:
            result = standin::create_scalar(cost);
            break;
        case FunOp::COMPLEX:
            result = standin::create_array(step.parameter & 1 ? "single" : "double", 1, 1, {1.0},
                                           true);
            note_failure(Outcome::HOST_ERROR, bad, "");
            break;
        case FunOp::NON_SCALAR: {
            std::vector<mwSize> dimensions = {step.parameter % 3 + 1u, (step.parameter >> 2) % 3 + 1u};
            if (step.parameter & 0x40) dimensions.push_back(2);
            if (dimensions == std::vector<mwSize>{1, 1}) dimensions = {1, 2};
            result = standin::create_shaped("double", dimensions, {1.0});
            note_failure(Outcome::HOST_ERROR, bad, "");
            break;
        }
        case FunOp::EMPTY: {
            static const std::size_t SHAPES[][2] = {{0, 0}, {0, 3}, {1, 0}, {4, 0}};
            const auto& shape = SHAPES[step.parameter % 4];
            result = standin::create_array(step.parameter & 4 ? "int32" : "double", shape[0],
                                           shape[1]);
            note_failure(Outcome::HOST_ERROR, bad, "");
            break;
        }
        case FunOp::NON_NUMERIC:
            result = non_numeric_result(step.parameter, FUN_NAME);
            note_failure(Outcome::HOST_ERROR, bad, "");
            break;
        case FunOp::NO_RESULT:
            note_failure(Outcome::HOST_ERROR, id::OBJECTIVE_NO_RESULT, "fun returned no value");
            return;
        case FunOp::ERROR: {
            static const char* const IDS[] = {"fuzz:fun", "", "tarvomin:privateInputs"};
            const std::string identifier = IDS[step.parameter % 3];
            const std::string message = "fun failed at call " + std::to_string(call);
            note_failure(Outcome::HOST_ERROR, identifier, message);
            throw standin::HostError{identifier, message};
        }
        case FunOp::UNDEFINED_CALL:
            call_undefined();
        case FunOp::INTERRUPT:
            note_failure(Outcome::INTERRUPT, "", "");
            throw standin::Interrupt{};
        case FunOp::NESTED_UNCAUGHT:
            call_nested(step.parameter, true);
            fail("unreachable");
        case FunOp::COUNT:
            fail("unreachable");
    }
    plhs[0] = result;
}

const double PROGRESS_NUMBERS[] = {0.0, 1.0, -1.0, 0.5, -0.0, kInf, 2.0, 1e-300};

void progress(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    require(!active->failed, "the progress function was called after a failure");
    require(active->progress, "the progress function was called without being given");
    require(nlhs == 1 && nrhs == 7, "the progress function called with other than 7 inputs");
    ProgressRecord record{};
    require(mxIsClass(prhs[0], "char"), "the progress state is not text");
    record.state = standin::text_of(prhs[0]);
    require(is_point_of_shape(prhs[1]), "the progress function's x is not of lb's shape");
    record.x = values_of(prhs[1]);
    double* scalars[4] = {&record.funccount, &record.fval, &record.iteration, &record.boxwidth};
    for (int i = 0; i < 4; ++i) {
        const mxArray* value = prhs[2 + i];
        require(mxIsDouble(value) && !mxIsComplex(value) && mxGetNumberOfElements(value) == 1 &&
                    mxGetNumberOfDimensions(value) == 2,
                "progress input " + std::to_string(3 + i) + " is not a real double scalar");
        *scalars[i] = mxGetScalar(value);
    }
    require(mxIsLogical(prhs[6]) && mxGetNumberOfElements(prhs[6]) == 1,
            "show_line is not a logical scalar");
    record.show_line = mxGetScalar(prhs[6]) != 0;
    record.fun_calls = static_cast<int>(active->points.size());
    const int call = static_cast<int>(active->progress_calls.size());
    const Step step = active->progress_script.at(call, static_cast<int>(ProgressOp::GO_ON));
    if (show) {
        std::fprintf(stderr, "progress %d: %s iteration %g, op %d/%d\n", call, record.state.c_str(),
                     record.iteration, step.operation, step.parameter);
    }

    mxArray* result = nullptr;
    const bool flag = step.parameter & 1;
    switch (static_cast<ProgressOp>(step.operation)) {
        case ProgressOp::GO_ON: result = mxCreateLogicalScalar(false); break;
        case ProgressOp::STOP: result = mxCreateLogicalScalar(true); record.stop = true; break;
        case ProgressOp::NUMERIC: {
            const double value = PROGRESS_NUMBERS[step.parameter % 8];
            result = standin::create_scalar(value);
            record.stop = value != 0;
            break;
        }
        case ProgressOp::EMPTY: result = standin::create_matrix(0, 0, {}); break;
        case ProgressOp::CHAR: result = standin::create_string("true"); break;
        case ProgressOp::TWO_TRUES: result = standin::create_array("logical", 1, 2, {1, 1}); break;
        case ProgressOp::NOTHING: break;
        case ProgressOp::RESEED:
            reseed(step.parameter);
            result = mxCreateLogicalScalar(flag);
            record.stop = flag;
            break;
        case ProgressOp::INNER_SEARCH:
            inner_search(step.parameter);
            result = mxCreateLogicalScalar(flag);
            record.stop = flag;
            break;
        case ProgressOp::NESTED_CAUGHT:
            call_nested(step.parameter, false);
            result = mxCreateLogicalScalar(flag);
            record.stop = flag;
            break;
        case ProgressOp::ERROR:
        case ProgressOp::INTERRUPT:
        case ProgressOp::NESTED_UNCAUGHT:
        case ProgressOp::UNDEFINED_CALL:
        case ProgressOp::COUNT:
            break;
    }
    active->progress_calls.push_back(record);
    switch (static_cast<ProgressOp>(step.operation)) {
        case ProgressOp::ERROR: {
            const std::string message = "progress failed at call " + std::to_string(call);
            note_failure(Outcome::HOST_ERROR, flag ? "fuzz:progress" : "", message);
            throw standin::HostError{flag ? "fuzz:progress" : "", message};
        }
        case ProgressOp::INTERRUPT:
            note_failure(Outcome::INTERRUPT, "", "");
            throw standin::Interrupt{};
        case ProgressOp::NESTED_UNCAUGHT: call_nested(step.parameter, true); fail("unreachable");
        case ProgressOp::UNDEFINED_CALL: call_undefined();
        default: break;
    }
    if (nlhs > 0) plhs[0] = result;
}

// ---------------------------------------------------------------------------
// The rules the MEX applies to its inputs, in its order: the input it must
// name (1-based), 0 when the inputs are valid, -1 and -2 for the counts.

bool is_scalar_setting(const InputPlan& plan) {
    return plan.real_numeric_scalar() || (plan.class_name == "logical" && plan.elements() == 1);
}

bool is_whole_in(double value, double lowest, double highest) {
    return value >= lowest && value <= highest && value == std::floor(value);
}

int expected_rejection(int nlhs, const std::vector<InputPlan>& in) {
    if (in.size() != INPUT_COUNT) return -1;
    if (nlhs > OUTPUT_COUNT) return -2;
    if (in[0].class_name != "function_handle" || in[0].elements() != 1) return 1;
    const std::size_t n = in[1].elements();
    if (n == 0) return 2;
    for (int slot = 1; slot <= 3; ++slot) {
        if (!in[slot].real_double() || in[slot].elements() != n) return slot + 1;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double lo = in[1].values[i], hi = in[2].values[i];
        if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo <= hi) ||
            !(hi - lo <= AXIS_MAX_RANGE)) {
            return 3;
        }
    }
    for (int slot = 4; slot <= 5; ++slot) {
        if (!is_scalar_setting(in[slot]) || !is_whole_in(in[slot].values[0], 1, 2147483647.0)) {
            return slot + 1;
        }
    }
    if (!is_scalar_setting(in[6]) ||
        !is_whole_in(in[6].values[0], -2147483648.0, 2147483647.0)) {
        return 7;
    }
    if (!is_scalar_setting(in[7])) return 8;
    if (!is_scalar_setting(in[8]) || !(in[8].values[0] > 0)) return 9;
    const bool no_progress = in[9].elements() == 0 && in[9].class_name != "function_handle";
    if (!no_progress && !(in[9].class_name == "function_handle" && in[9].elements() == 1)) {
        return 10;
    }
    if (!is_scalar_setting(in[10])) return 11;
    if (!is_scalar_setting(in[11])) return 12;
    if (!is_scalar_setting(in[12]) || !(in[12].values[0] >= 1) ||
        in[12].values[0] != std::floor(in[12].values[0])) {
        return 13;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The engine alone, with the costs fun gave, as the reference.

using Snapshot = engine_reference::CycleSnapshot;

struct Reference {
    std::vector<std::vector<double>> points;
    std::vector<Snapshot> cycles;
    std::size_t target_cycle = 0;  // the cycle that reached the target, or 0
    bool finished = false;
    double cost = 0;
    std::vector<double> point;
};
Reference* reference = nullptr;

struct ReferenceEnd {};

double reference_cost(SearchContext* context, const double* point) {
    const std::size_t call = reference->points.size();
    reference->points.emplace_back(point, point + context->dimension);
    if (call >= active->costs.size()) throw ReferenceEnd{};
    const double cost = active->costs[call];
    return std::isnan(cost) ? kInf : cost;
}

int reference_hook(SearchContext* context, int cycles_completed) {
    require(static_cast<std::size_t>(cycles_completed) == reference->cycles.size() + 1,
            "the engine's hook skipped a cycle");
    reference->cycles.push_back(engine_reference::snapshot_of(
        context, static_cast<long long>(reference->points.size()), active->lower, active->upper));
    if (context->target_cost >= context->best_cost) {
        require(reference->target_cycle == 0, "the engine went on past the target");
        reference->target_cycle = reference->cycles.size();
    }
    return 0;
}

void run_reference(Reference* out) {
    reference = out;
    SearchContext* context =
        context_create(active->dimension, static_cast<int>(active->refinement),
                       static_cast<int>(active->subdomain), active->target);
    context->cost_function = reference_cost;
    context->cycle_hook = reference_hook;
    context->seed = active->seed;
    for (int i = 0; i < active->dimension; ++i) {
        context->axes[i] = axis_create(active->lower[i], active->upper[i]);
        context->axes[i]->precision = active->resolution[i];
    }
    try {
        out->cost = run_search(context);
        out->point.assign(context->best_point, context->best_point + active->dimension);
        out->finished = true;
    } catch (const ReferenceEnd&) {
    }
    context_release(context);
    reference = nullptr;
}

bool same_point(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same_bits(a[i], b[i])) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The checks of a valid call.

// The evaluation after which the search reaches the target (1-based, at the
// end of its batch of two), or 0; -1 when a NaN cost may hold a phase's best
// and hide a cost at the target.
long long target_evaluation() {
    for (double cost : active->costs) {
        if (std::isnan(cost)) return -1;
    }
    for (std::size_t c = 0; c < active->costs.size(); ++c) {
        if (active->target >= active->costs[c]) return static_cast<long long>(c / 2 * 2 + 2);
    }
    return 0;
}

// The lowest of fun's first `count` costs and its point, NaN losing to any
// other cost, the first of equals kept.
struct Best {
    double cost;
    std::vector<double> point;
};

Best record_of(std::size_t count) {
    Best best = {kNaN, {}};
    for (std::size_t j = 0; j < count && j < active->costs.size(); ++j) {
        const double cost = active->costs[j];
        if (j == 0 || cost < best.cost || (std::isnan(best.cost) && !std::isnan(cost))) {
            best = {cost, active->points[j]};
        }
    }
    return best;
}

// The call's best at the end of a cycle: the engine's when it holds the
// lowest cost, the record otherwise.
Best best_at(const Snapshot& snapshot) {
    const Best record = record_of(static_cast<std::size_t>(snapshot.evaluations));
    if (snapshot.best_cost == record.cost) return {snapshot.best_cost, snapshot.best_point};
    return record;
}

void check_progress_calls(const Reference& ref, bool ended_normally, long long cycles) {
    const auto& calls = active->progress_calls;
    if (!active->progress || !(active->each_cycle || active->display)) {
        require(calls.empty(), "the progress function was called when nobody wanted it");
        return;
    }
    double previous = 0;
    std::size_t last_calls = 0;
    int early_lines = 0;  // calls for cycles 1 to 10
    bool stopped = false;
    for (std::size_t j = 0; j < calls.size(); ++j) {
        const ProgressRecord& call = calls[j];
        if (call.state == "last") {
            ++last_calls;
            require(j + 1 == calls.size(), "the 'last' call was not the last one");
            require(active->display, "a 'last' call without display lines");
            require(call.show_line, "the 'last' call does not show its line");
            continue;
        }
        require(call.state == "iter", "a progress state other than 'iter' or 'last'");
        require(!stopped, "the search went on after the progress function asked to stop");
        stopped = call.stop;
        require(call.iteration > previous && call.iteration <= active->subdomain,
                "progress iterations out of order: " + exact(call.iteration) + " after " +
                    exact(previous));
        if (active->each_cycle) {
            require(call.iteration == previous + 1, "a cycle without a progress call");
        } else {
            require(call.show_line, "a progress call for a line that is not due");
        }
        if (!active->display) require(!call.show_line, "a line shown without display");
        if (active->display && call.iteration <= 10) {
            require(call.show_line, "one of the first ten cycles was not shown");
            ++early_lines;
        }
        previous = call.iteration;
        const std::size_t cycle = static_cast<std::size_t>(call.iteration);
        require(cycle <= ref.cycles.size(), "a progress call for a cycle the engine never ended");
        const Snapshot& snapshot = ref.cycles[cycle - 1];
        require(call.funccount == static_cast<double>(snapshot.evaluations) &&
                    call.fun_calls == snapshot.evaluations,
                "progress funccount " + exact(call.funccount) + " is not the engine's " +
                    std::to_string(snapshot.evaluations));
        const Best best = best_at(snapshot);
        require(same_bits(call.fval, best.cost),
                "progress fval " + exact(call.fval) + " is not the best so far " + exact(best.cost));
        require(same_point(call.x, best.point), "progress x is not the best point so far");
        require(same_bits(call.boxwidth, snapshot.box_width),
                "progress boxwidth " + exact(call.boxwidth) + " is not the engine's " +
                    exact(snapshot.box_width));
    }
    if (active->display) {
        require(early_lines == (previous < 10 ? static_cast<int>(previous) : 10),
                "a gap among the first ten lines");
    }
    require(last_calls <= 1, "more than one 'last' call");
    if (!ended_normally) {
        return;
    }
    // The search's end is shown once, by its last cycle's own line or by
    // the closing call (always the latter when it was cut short mid-cycle).
    const int evaluations = static_cast<int>(active->points.size());
    bool last_shown = false;
    for (const ProgressRecord& call : calls) {
        if (call.state == "iter" && call.iteration == cycles && call.show_line &&
            call.fun_calls == evaluations) {
            last_shown = true;
        }
    }
    if (active->display) {
        require(last_shown != (last_calls == 1),
                "the last cycle's line was shown " + std::string(last_shown ? "twice" : "never"));
    }
    if (last_calls == 1) {
        require(calls.back().iteration == static_cast<double>(cycles) &&
                    calls.back().fun_calls == evaluations,
                "the 'last' call does not show the search's end");
    }
}

void check_results(mxArray* plhs[], const Reference& ref) {
    const int filled = active->nlhs > 1 ? active->nlhs : 1;
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        require((plhs[i] != nullptr) == (i < filled),
                "result slot " + std::to_string(i) + " filled against the result count");
    }
    std::vector<double> results(OUTPUT_COUNT, kNaN);
    for (int i = 0; i < filled; ++i) {
        if (i == 1) continue;
        require(mxIsDouble(plhs[i]) && !mxIsComplex(plhs[i]) && mxGetNumberOfElements(plhs[i]) == 1 &&
                    mxGetNumberOfDimensions(plhs[i]) == 2,
                "result " + std::to_string(i + 1) + " is not a real double scalar");
        results[i] = mxGetScalar(plhs[i]);
    }
    // Found from what fun and the progress function saw, when the result
    // itself was not asked for. A search ends at the end of a cycle, or
    // after any evaluation once the time limit has passed or when the
    // evaluation limit allows no more.
    const std::size_t evaluations = active->points.size();
    require(ref.cycles.size() >= 1 || evaluations < static_cast<std::size_t>(2 * active->refinement),
            "the engine ended no cycle");
    long long at_cycle_end = 0;  // the cycle that ends at this evaluation
    long long completed = 0;     // cycles ended before it
    for (std::size_t c = 0; c < ref.cycles.size(); ++c) {
        if (ref.cycles[c].evaluations == static_cast<long long>(evaluations)) {
            at_cycle_end = static_cast<long long>(c) + 1;
        } else if (ref.cycles[c].evaluations < static_cast<long long>(evaluations)) {
            completed = static_cast<long long>(c) + 1;
        }
    }
    const bool timed = active->max_time < kInf;
    const bool at_limit = static_cast<double>(evaluations) == active->max_evaluations;
    require(at_cycle_end > 0 || timed || at_limit, "the search did not end at the end of a cycle");
    // A cycle's last evaluation past the time limit ends the search before
    // the cycle counts as ended; the evaluation limit lets it end.
    long long cycles = at_cycle_end > 0 ? at_cycle_end : completed;
    const bool maybe_cut = at_cycle_end > 0 && timed;
    if (maybe_cut) {
        // Which it was shows in the iterations, or in the progress calls.
        const auto& calls = active->progress_calls;
        bool hook_ran = false;
        for (const ProgressRecord& call : calls) {
            if (call.state == "iter" && call.iteration == at_cycle_end) hook_ran = true;
        }
        if (filled > 3) {
            if (results[3] == static_cast<double>(completed)) cycles = completed;
        } else if (active->progress && active->each_cycle) {
            if (!hook_ran) cycles = completed;
        } else if (!calls.empty() && calls.back().state == "last") {
            if (calls.back().iteration == completed && !hook_ran) cycles = completed;
        }
    }
    const bool cut = at_cycle_end == 0 || cycles == completed;
    if (filled > 2) {
        require(results[2] == static_cast<double>(evaluations),
                "funccount " + exact(results[2]) + " but fun ran " + std::to_string(evaluations) +
                    " times");
    }
    if (filled > 3) {
        require(results[3] == static_cast<double>(cycles),
                "iterations " + exact(results[3]) + ", expected " + std::to_string(cycles));
    }
    // The cost is the record's in every case; the point is the engine's
    // when the search ended with a whole cycle and the engine holds that
    // cost, and the record's when it was cut short. (After a cycle's end, a
    // search cut at the evaluation limit may be either.)
    const Best expected = record_of(evaluations);
    require(same_bits(results[0], expected.cost),
            "fval " + exact(results[0]) + " is not the best so far " + exact(expected.cost));
    if (filled > 1) {
        require(is_point_of_shape(plhs[1]), "x does not have lb's shape");
        const std::vector<double> x = values_of(plhs[1]);
        bool known_point = same_point(x, expected.point);
        if (at_cycle_end > 0 && (!cut || at_limit || maybe_cut)) {
            const Best whole = best_at(ref.cycles[static_cast<std::size_t>(at_cycle_end) - 1]);
            known_point = known_point || same_point(x, whole.point);
            if (!cut && !at_limit && !maybe_cut) known_point = same_point(x, whole.point);
        }
        require(known_point, "x is not the best point so far");
    }
    check_progress_calls(ref, true, cycles);

    // Why it ended: where the engine alone reaches the target, which is at
    // the first cost at the target unless NaN costs hide it.
    const std::size_t reached = ref.target_cycle;
    const long long first_at_target = target_evaluation();
    if (first_at_target >= 0 && !cut) {
        require((first_at_target != 0) == (reached != 0) &&
                    (reached == 0 ||
                     ref.cycles[reached - 1].evaluations == first_at_target),
                "the engine did not stop at the batch that reached the target");
    }
    bool stop_asked = false;
    for (const ProgressRecord& call : active->progress_calls) {
        if (call.state == "iter" && call.iteration == cycles && call.stop) stop_asked = true;
    }
    const bool all_cycles = cycles == active->subdomain && !cut;
    // NaN reaches the engine as +Inf, which a target of +Inf takes.
    const double engine_cost = std::isnan(expected.cost) ? kInf : expected.cost;
    const bool target_seen =
        active->target >= expected.cost || (!cut && active->target >= engine_cost);
    if (reached != 0 && !cut) {
        require(static_cast<std::size_t>(cycles) == reached,
                "the search went on past the cycle that reached the target");
    } else if (!all_cycles) {
        require(stop_asked || timed || at_limit || target_seen,
                "the search ended early with no reason to");
    }
    if (filled <= 4) return;
    const double reason = results[4];
    if (target_seen) {
        require(reason == 1, "reason " + exact(reason) + " for a search that reached the target");
    } else if (reason == 0) {
        require(all_cycles || at_limit, "reason 0 for a search that did not run every cycle");
        require(!stop_asked, "reason 0 although the progress function asked to stop");
    } else if (reason == 2) {
        require(stop_asked, "reason 2 without a stop request in the last cycle");
    } else if (reason == 3) {
        require(timed, "reason 3 without a time limit");
        require(!stop_asked, "reason 3 although the progress function asked to stop");
    } else {
        fail("reason " + exact(reason) + " for a search that did not reach the target");
    }
    count("results, reason " + exact(reason));
}

// ---------------------------------------------------------------------------
// The local form: 'local', then fun, lb, ub, x0, f0, the method, the steps,
// the evaluations, the tolerances, the objective limit, the time limit, the
// progress function ([] or a handle) and its interval (tarvomin_local.h). Its method input is one of the names or a fuzzed
// array; every other input is read as above.

constexpr int LOCAL_INPUT_COUNT = 14;
constexpr int LOCAL_OUTPUT_COUNT = 5;
constexpr int LOCAL_PROGRESS_SLOT = 12;
const char* const LOCAL_METHODS[] = {"bobyqa", "sbplx", "cobyla", "newuoa"};

struct LocalPlan {
    int nrhs = 0;
    int method = 0;  // into LOCAL_METHODS, or 4: the fuzzed array in plans[6]
};

bool whole_count(const InputPlan& plan) {
    return plan.real_numeric_scalar() && is_whole_in(plan.values[0], 1, 2147483647.0);
}

// The MEX's rules for the local form, in its order: the input it must name
// (1-based), 0 when the inputs are valid, -1 and -2 for the counts.
int local_rejection(int nlhs, const LocalPlan& local, const std::vector<InputPlan>& in) {
    if (local.nrhs == 1) return nlhs > 1 ? -2 : 0;
    if (nlhs > LOCAL_OUTPUT_COUNT) return -2;
    if (local.nrhs != LOCAL_INPUT_COUNT) return -1;
    if (in[1].class_name != "function_handle" || in[1].elements() != 1) return 2;
    const std::size_t n = in[2].elements();
    if (n == 0) return 3;
    for (int slot = 2; slot <= 4; ++slot) {
        if (!in[slot].real_double() || in[slot].elements() != n) return slot + 1;
    }
    // Any start cost: NaN or an infinity is improved on like any other.
    if (!in[5].real_numeric_scalar()) return 6;
    if (local.method > 2) return 7;
    if (!in[7].real_double() || in[7].elements() != n) return 8;
    if (!whole_count(in[8])) return 9;
    if (!in[9].real_double() || in[9].elements() != n) return 10;
    for (std::size_t i = 0; i < n; ++i) {
        const double lo = in[2].values[i], hi = in[3].values[i];
        if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo <= hi) ||
            !(hi - lo <= AXIS_MAX_RANGE)) {
            return 4;
        }
        if (!(in[4].values[i] >= lo && in[4].values[i] <= hi)) return 5;
        const double step = in[7].values[i];
        // A step of 0 is taken: in a box a few subnormal steps wide a
        // fraction of the range rounds to it.
        if (!(std::isfinite(step) && step >= 0)) return 8;
        if (!(std::isfinite(in[9].values[i]) && in[9].values[i] >= 0)) return 10;
    }
    if (!in[10].real_numeric_scalar() || std::isnan(in[10].values[0])) return 11;
    if (!in[11].real_numeric_scalar() || !(in[11].values[0] > 0)) return 12;
    const bool no_progress = in[12].elements() == 0 && in[12].class_name != "function_handle";
    if (!no_progress && (in[12].class_name != "function_handle" || in[12].elements() != 1)) return 13;
    if (!whole_count(in[13])) return 14;
    return 0;
}

// The local form takes a step of 0, which a range a few subnormal steps wide
// rounds a fraction of itself to, and gives NLopt the smallest positive step
// instead; in a range of normal width some of NLopt's methods refuse that
// step before they evaluate anything and others run with it, which is not
// this model's to predict (the Octave tests run such boxes). So a free
// variable's step of 0 is fuzzed as a step of 1 here.
void avoid_zero_steps_of_free_variables(std::vector<InputPlan>& in) {
    if (in.size() < 8) return;
    const std::size_t n = in[2].elements();
    if (!in[3].real_double() || in[3].elements() != n || !in[7].real_double() || in[7].elements() != n) {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (in[7].values[i] == 0 && in[3].values[i] > in[2].values[i]) in[7].values[i] = 1;
    }
}

// What a finished local run must give: the lowest cost below f0 (any cost
// below a NaN one) and its point, in the order fun gave them, or f0 and x0.
void check_local_results(mxArray* plhs[], const std::vector<InputPlan>& in, int method) {
    const int filled = active->nlhs > 1 ? active->nlhs : 1;
    for (int i = 0; i < LOCAL_OUTPUT_COUNT; ++i) {
        require((plhs[i] != nullptr) == (i < filled),
                "local result slot " + std::to_string(i) + " filled against the result count");
    }
    const std::vector<double>& start = in[4].values;
    const std::size_t evaluations = active->points.size();
    require(static_cast<double>(evaluations) <= in[8].values[0],
            "the local run made more evaluations than it was given");
    for (const auto& point : active->points) {
        for (int i = 0; i < active->dimension; ++i) {
            if (active->lower[i] == active->upper[i]) {
                require(same_bits(point[i], start[i]) || point[i] == start[i],
                        "a fixed variable left its value");
            }
        }
    }
    double best = in[5].values[0];
    std::vector<double> best_point = start;
    for (std::size_t j = 0; j < evaluations; ++j) {
        const double cost = active->costs.at(j);
        // As every phase keeps its best: NaN never wins, -Inf always does.
        if (cost < best || (std::isnan(best) && !std::isnan(cost))) {
            best = cost;
            best_point = active->points[j];
        }
    }
    require(same_bits(mxGetScalar(plhs[0]), best),
            "local fval " + exact(mxGetScalar(plhs[0])) + " is not the lowest cost " +
                exact(best));
    if (filled > 1) {
        require(is_point_of_shape(plhs[1]), "local x does not have lb's shape");
        require(same_point(values_of(plhs[1]), best_point), "local x is not the best point");
    }
    if (filled > 2) {
        require(mxGetScalar(plhs[2]) == static_cast<double>(evaluations),
                "local funccount is not fun's number of calls");
    }
    if (filled > 3) {
        const double code = mxGetScalar(plhs[3]);
        require(code >= -5 && code <= 6 && code != 0, "local code " + exact(code));
    }
    if (filled > 4) {
        const std::string expected = std::string("NLopt's ") + LOCAL_METHODS[method] +
                                     " stopped after " + std::to_string(evaluations) +
                                     " evaluation";
        require(standin::text_of(plhs[4]).rfind(expected, 0) == 0,
                "local message \"" + standin::text_of(plhs[4]) + "\"");
    }
    count("local results");
}

void run_local(Bytes& bytes, uint8_t count_byte) {
    Run& run = *active;
    LocalPlan local;
    local.nrhs = count_byte < 212 ? LOCAL_INPUT_COUNT : count_byte - 211;
    run.nlhs = bytes.next() % 7;
    run.plans.emplace_back();  // 'local'
    for (int slot = 1; slot < local.nrhs; ++slot) {
        if (slot == 6) {
            local.method = bytes.next() % 5;
            if (local.method < 4) {
                run.plans.emplace_back();
                continue;
            }
        }
        run.plans.push_back(read_input(bytes, slot == 1 ? 0 : slot));
        const InputPlan& watch = run.plans.back();
        if (slot == LOCAL_PROGRESS_SLOT && watch.class_name == "function_handle" && watch.elements() == 1) {
            // The fuzzer's progress function speaks the search's protocol,
            // not the local form's, and a handle to a missing function
            // fails only once a report is due (the local form's reports are
            // tested in the gateway's own tests): one handle is fuzzed as no
            // progress here, and every other value of the slot as it comes.
            run.plans.back() = InputPlan{"double"};
        }
        show_input(slot, run.plans.back());
    }
    run.fun_script = read_script(bytes, 9, static_cast<int>(FunOp::COUNT), 3);
    avoid_zero_steps_of_free_variables(run.plans);
    const int rejection = local_rejection(run.nlhs, local, run.plans);
    const bool query = local.nrhs == 1;
    if (rejection == 0 && !query) {
        run.dimension = static_cast<int>(run.plans[2].elements());
        run.shape = run.plans[2].dimensions();
        run.lower = run.plans[2].values;
        run.upper = run.plans[3].values;
        run.fun_missing = run.plans[1].handle_name != FUN_NAME;
    }

    std::vector<mxArray*> inputs;
    inputs.push_back(standin::create_string("local"));
    for (int slot = 1; slot < local.nrhs; ++slot) {
        if (slot == 6 && local.method < 4) {
            inputs.push_back(standin::create_string(LOCAL_METHODS[local.method]));
        } else {
            inputs.push_back(create_input(run.plans[static_cast<std::size_t>(slot)]));
        }
    }
    mxArray* plhs[OUTPUT_COUNT + 1] = {};
    const Ending ending = call_entry(run.nlhs, plhs, inputs);
    const standin::HostError& error = ending.error;
#if defined(TARVOMEX_HAVE_NLOPT)
    const bool have_nlopt = true;
#else
    const bool have_nlopt = false;
#endif
    if (rejection != 0) {
        count("local rejected " + std::to_string(rejection));
        require(ending.outcome == Outcome::HOST_ERROR && error.identifier == id::PRIVATE_INPUTS,
                "local form: expected privateInputs, got " +
                    (ending.outcome == Outcome::HOST_ERROR ? error.identifier : "no error"));
        const std::string named = rejection == -1
                                      ? "(the local form: it takes 1 or " +
                                            std::to_string(LOCAL_INPUT_COUNT) + " inputs)"
                                  : rejection == -2
                                      ? (query ? "(it gives 1 result here)"
                                               : "(the local form: it gives 5 results)")
                                      : "(input " + std::to_string(rejection) + ",";
        require(error.message.find(named) != std::string::npos,
                "the refusal \"" + error.message + "\" does not name " + named);
        require(run.points.empty(), "fun ran before a refusal");
    } else if (query) {
        require(ending.outcome == Outcome::RESULTS && mxIsLogical(plhs[0]) &&
                    mxGetScalar(plhs[0]) == (have_nlopt ? 1.0 : 0.0),
                "the availability query did not say whether NLopt is there");
        count("local query");
    } else if (!have_nlopt) {
        require_failure(ending, {Outcome::HOST_ERROR, id::HYBRID_UNAVAILABLE, id::NLOPT_MISSING});
        require(run.points.empty(), "fun ran in a build without NLopt");
        count("local unavailable");
    } else {
        bool any_free = false;
        for (int i = 0; i < run.dimension; ++i) any_free = any_free || run.upper[i] > run.lower[i];
        // bobyqa and cobyla refuse some boxes, starts and steps before they
        // evaluate anything (which is not this model's to predict): then a
        // missing fun is never called and the call gives the start back.
        // Its code (-2, NLopt refused its settings) says so where it is asked for.
        const bool refused_before_fun =
            local.method != 1 && ending.outcome == Outcome::RESULTS && run.points.empty() &&
            (run.nlhs < 4 || mxGetScalar(plhs[3]) == -2);
        if (!run.failed && run.fun_missing && any_free && !refused_before_fun) {
            run.failed = true;
            run.expected = {Outcome::HOST_ERROR, "Octave:undefined-function",
                            "feval: function 'missing_function' not found"};
        }
        if (run.failed) {
            count("local failed: " + (run.expected.outcome == Outcome::INTERRUPT
                                          ? std::string("interrupt")
                                          : run.expected.identifier));
            require_failure(ending, run.expected);
        } else {
            require(ending.outcome == Outcome::RESULTS,
                    "a valid local call failed with " + error.identifier + ": " + error.message);
            check_local_results(plhs, run.plans, local.method);
        }
    }
    release_call(plhs, inputs);
}

// ---------------------------------------------------------------------------
// The starts-in-step form: 'vectorized', then the twelve inputs with one
// seed per start (tarvomin_vectorized.h).

enum class RowsOp {
    COLUMN,
    ROW,
    WRONG_COUNT,
    MATRIX,
    COMPLEX,
    EMPTY,
    NON_NUMERIC,
    NO_RESULT,
    ERROR,
    INTERRUPT,
    RESEED,
    INNER_SEARCH,
    NESTED_CAUGHT,
    COUNT
};

// A cost that depends on the point alone, NaN and infinities among them.
double point_cost(const double* x, int n) {
    const double b = bowl(x, n);
    const double frac = b * 8 - std::floor(b * 8);
    if (frac < 0.05) return kNaN;
    if (frac < 0.08) return kInf;
    if (frac < 0.09) return -kInf;
    return b;
}

struct StepRun {
    int starts = 0;
    std::vector<std::vector<std::vector<double>>> rows;  // per call, its rows
};
StepRun* step_active = nullptr;

void rows_fun(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    require(!active->failed, "fun was called after a failure");
    require(nlhs == 1 && nrhs == 1, "fun called with other than one input and one result");
    const mxArray* X = prhs[0];
    require(standin::is_live(X) && mxIsDouble(X) && !mxIsComplex(X) &&
                mxGetNumberOfDimensions(X) == 2,
            "fun was not handed a live real double matrix");
    const int n = active->dimension;
    const std::size_t m = mxGetM(X);
    // Two rows for each start still running, one for a start whose
    // evaluation limit leaves it one.
    require(mxGetN(X) == static_cast<std::size_t>(n) && m >= 1 &&
                m <= 2 * static_cast<std::size_t>(step_active->starts),
            "fun was handed a " + std::to_string(m) + "-by-" + std::to_string(mxGetN(X)) +
                " matrix");
    const int call = static_cast<int>(step_active->rows.size());
    // Long searches end here, as with one point per call, so that a run
    // stays short; the call must then end with this error.
    if (call >= CALL_BUDGET) {
        note_failure(Outcome::HOST_ERROR, "fuzz:budget", "search in step longer than the budget");
        throw standin::HostError{"fuzz:budget", "search in step longer than the budget"};
    }
    std::vector<std::vector<double>> rows(m, std::vector<double>(n));
    std::vector<double> costs(m);
    for (std::size_t r = 0; r < m; ++r) {
        for (int i = 0; i < n; ++i) rows[r][i] = mxGetPr(X)[r + m * i];
        require_within_bounds(rows[r].data(), active->lower, active->upper, n);
        costs[r] = point_cost(rows[r].data(), n);
    }
    step_active->rows.push_back(rows);

    const Step step = active->fun_script.at(call, static_cast<int>(RowsOp::COLUMN));
    const std::string bad = id::BAD_OBJECTIVE_RESULT;
    mxArray* result = nullptr;
    switch (static_cast<RowsOp>(step.operation)) {
        case RowsOp::COLUMN: result = standin::create_matrix(m, 1, costs); break;
        case RowsOp::ROW: result = standin::create_matrix(1, m, costs); break;
        case RowsOp::WRONG_COUNT: {
            const std::size_t count =
                step.parameter & 1 || m == 1 ? m + 1 : m - 1 - step.parameter % (m - 1);
            costs.resize(count, 1.0);
            result = step.parameter & 2 ? standin::create_matrix(1, count, costs)
                                        : standin::create_matrix(count, 1, costs);
            note_failure(Outcome::HOST_ERROR, bad, "");
            break;
        }
        case RowsOp::MATRIX:
            result = standin::create_shaped("double", {m, 2, 1u + step.parameter % 2}, costs);
            note_failure(Outcome::HOST_ERROR, bad, "");
            break;
        case RowsOp::COMPLEX:
            result = standin::create_array("double", m, 1, costs, true);
            note_failure(Outcome::HOST_ERROR, bad, "");
            break;
        case RowsOp::EMPTY:
            result = standin::create_array(step.parameter & 1 ? "int32" : "double", 0, m);
            note_failure(Outcome::HOST_ERROR, bad, "");
            break;
        case RowsOp::NON_NUMERIC:
            result = non_numeric_result(step.parameter, FUN_NAME);
            note_failure(Outcome::HOST_ERROR, bad, "");
            break;
        case RowsOp::NO_RESULT:
            note_failure(Outcome::HOST_ERROR, id::OBJECTIVE_NO_RESULT, "fun returned no value");
            return;
        case RowsOp::ERROR:
            note_failure(Outcome::HOST_ERROR, "fuzz:rows", "rows failed");
            throw standin::HostError{"fuzz:rows", "rows failed"};
        case RowsOp::INTERRUPT:
            note_failure(Outcome::INTERRUPT, "", "");
            throw standin::Interrupt{};
        case RowsOp::RESEED:
            reseed(step.parameter);
            result = standin::create_matrix(m, 1, costs);
            break;
        case RowsOp::INNER_SEARCH:
            inner_search(step.parameter);
            result = standin::create_matrix(m, 1, costs);
            break;
        case RowsOp::NESTED_CAUGHT:
            call_nested(step.parameter, false);
            result = standin::create_matrix(m, 1, costs);
            break;
        case RowsOp::COUNT: fail("unreachable");
    }
    plhs[0] = result;
}

// The MEX's rules for the form: those of the search's own form, but the
// seeds are a real double array of whole numbers in the int32 range.
int step_rejection(int nlhs, const std::vector<InputPlan>& in) {
    if (in.size() != INPUT_COUNT) return -1;
    std::vector<InputPlan> single = in;
    const InputPlan& seeds = in[6];
    bool seeds_ok = seeds.real_double() && seeds.elements() > 0;
    for (double seed : seeds.values) {
        seeds_ok = seeds_ok && is_whole_in(seed, -2147483648.0, 2147483647.0);
    }
    single[6] = InputPlan{};
    single[6].class_name = "double";
    single[6].rows = single[6].columns = 1;
    single[6].values = {seeds_ok ? 1.0 : 0.5};
    return expected_rejection(nlhs, single);
}

// A start alone: the search's own form with the start's seed and a fun of
// one point with the same costs, point_cost; the points it was asked about
// and its five results.
struct Alone {
    std::vector<std::vector<double>> points;
    std::vector<std::vector<double>> results;
};
Alone* alone_active = nullptr;

void point_fun(int nlhs, mxArray* plhs[], int, mxArray* prhs[]) {
    const double* x = mxGetPr(prhs[0]);
    const int n = static_cast<int>(mxGetNumberOfElements(prhs[0]));
    alone_active->points.emplace_back(x, x + n);
    if (nlhs > 0) plhs[0] = standin::create_scalar(point_cost(x, n));
}

Alone run_alone(const Run& run, double seed) {
    Alone alone;
    alone_active = &alone;
    std::vector<mxArray*> inputs;
    for (std::size_t slot = 0; slot < run.plans.size(); ++slot) {
        inputs.push_back(slot == 6 ? standin::create_scalar(seed) : create_input(run.plans[slot]));
    }
    mxArray* plhs[OUTPUT_COUNT + 1] = {};
    standin::register_function(FUN_NAME, point_fun);
    const Ending ending = call_entry(OUTPUT_COUNT, plhs, inputs);
    require(ending.outcome == Outcome::RESULTS, "a start alone failed: " + ending.error.message);
    for (int slot = 0; slot < OUTPUT_COUNT; ++slot) {
        const double* values = mxGetPr(plhs[slot]);
        alone.results.emplace_back(values, values + mxGetNumberOfElements(plhs[slot]));
    }
    for (mxArray* p : plhs) mxDestroyArray(p);
    for (mxArray* a : inputs) mxDestroyArray(a);
    alone_active = nullptr;
    return alone;
}

void run_in_step(Bytes& bytes) {
    Run& run = *active;
    StepRun step_run;
    step_active = &step_run;
    run.nlhs = bytes.next() % 7;
    for (int i = 0; i < INPUT_COUNT; ++i) {
        run.plans.push_back(read_input(bytes, i));
        show_input(i, run.plans.back());
    }
    run.plans[9] = InputPlan{};  // no progress function
    run.plans[9].class_name = "double";
    run.fun_script = read_script(bytes, 9, static_cast<int>(RowsOp::COUNT), 3);
    const int rejection = step_rejection(run.nlhs, run.plans);
    if (rejection == 0) {
        const auto& in = run.plans;
        run.dimension = static_cast<int>(in[1].elements());
        run.lower = in[1].values;
        run.upper = in[2].values;
        run.resolution = in[3].values;
        run.refinement = static_cast<long long>(in[4].values[0]);
        run.subdomain = static_cast<long long>(in[5].values[0]);
        run.target = in[7].values[0];
        run.fun_missing = in[0].handle_name != FUN_NAME;
        step_run.starts = static_cast<int>(in[6].elements());
    }
    std::vector<mxArray*> inputs;
    inputs.push_back(standin::create_string("vectorized"));
    for (const InputPlan& plan : run.plans) inputs.push_back(create_input(plan));
    mxArray* plhs[OUTPUT_COUNT + 1] = {};
    standin::register_function(FUN_NAME, rows_fun);
    const Ending ending = call_entry(run.nlhs, plhs, inputs);
    standin::register_function(FUN_NAME, fun);

    if (rejection != 0) {
        count("in step rejected " + std::to_string(rejection));
        require(ending.outcome == Outcome::HOST_ERROR &&
                    ending.error.identifier == id::PRIVATE_INPUTS,
                "in step: expected privateInputs");
        require(step_run.rows.empty(), "fun ran before a refusal");
    } else if (run.fun_missing) {
        count("in step missing fun");
        require_failure(ending, {Outcome::HOST_ERROR, "Octave:undefined-function",
                                 "feval: function 'missing_function' not found"});
    } else if (run.plans[8].values[0] < 1e3) {
        // A time limit may end the starts early: the call must still end
        // with its results or the failure's error.
        if (run.failed) {
            require_failure(ending, run.expected);
        } else {
            require(ending.outcome == Outcome::RESULTS, "a valid timed call in step failed");
        }
        count("in step timed");
    } else {
        if (run.failed) {
            count("in step failed: " + (run.expected.outcome == Outcome::INTERRUPT
                                            ? std::string("interrupt")
                                            : run.expected.identifier));
            require_failure(ending, run.expected);
        } else {
            require(ending.outcome == Outcome::RESULTS,
                    "a valid call in step failed with " + ending.error.identifier + ": " +
                        ending.error.message);
            // Each start as the search's own form gives it for its seed, and
            // the rows of each call: those of every start still running, in
            // start order, each the next points of that start alone (two, or
            // what its evaluation limit leaves).
            std::vector<Alone> alone;
            for (double seed : run.plans[6].values) alone.push_back(run_alone(run, seed));
            standin::register_function(FUN_NAME, fun);
            std::vector<std::size_t> used(alone.size(), 0);
            for (const auto& rows : step_run.rows) {
                std::size_t r = 0;
                for (std::size_t j = 0; j < alone.size(); ++j) {
                    const std::size_t left = alone[j].points.size() - used[j];
                    for (std::size_t b = 0; b < std::min<std::size_t>(2, left); ++b, ++r) {
                        require(r < rows.size() && same_point(rows[r], alone[j].points[used[j]++]),
                                "a row is not the next point of its start alone");
                    }
                }
                require(r == rows.size(), "a call carries rows of no running start");
            }
            for (std::size_t j = 0; j < alone.size(); ++j) {
                require(used[j] == alone[j].points.size(), "a start in step ended early");
                for (int slot = 0; slot < std::min(run.nlhs, OUTPUT_COUNT); ++slot) {
                    const std::size_t per_start = slot == 1 ? run.dimension : 1;
                    const double* got = mxGetPr(plhs[slot]) + j * per_start;
                    require(same_point(std::vector<double>(got, got + per_start),
                                       alone[j].results[slot]),
                            "result " + std::to_string(slot + 1) + " of a start is not its own alone");
                }
            }
            count("in step results");
        }
    }
    release_call(plhs, inputs);
    step_active = nullptr;
}

void run_one(const uint8_t* data, std::size_t size) {
    Bytes bytes(data, size);
    Run run;
    active = &run;
    const uint8_t count_byte = bytes.next();
    if (count_byte >= 200 && count_byte < 224) {
        run_local(bytes, count_byte);
        return;
    }
    if (count_byte >= 190 && count_byte < 200) {
        run_in_step(bytes);
        return;
    }
    const int nrhs = count_byte < 224 ? INPUT_COUNT : count_byte % 14;
    run.nlhs = bytes.next() % 7;
    if (show) std::fprintf(stderr, "nrhs %d, nlhs %d\n", nrhs, run.nlhs);
    for (int i = 0; i < nrhs; ++i) {
        run.plans.push_back(read_input(bytes, i));
        show_input(i, run.plans.back());
    }
    run.fun_script = read_script(bytes, 9, static_cast<int>(FunOp::COUNT), 3);
    run.progress_script = read_script(bytes, 6, static_cast<int>(ProgressOp::COUNT), 1);

    const int rejection = expected_rejection(run.nlhs, run.plans);
    if (rejection == 0) {
        const auto& in = run.plans;
        run.dimension = static_cast<int>(in[1].elements());
        run.shape = in[1].dimensions();
        run.lower = in[1].values;
        run.upper = in[2].values;
        run.resolution = in[3].values;
        run.refinement = static_cast<long long>(in[4].values[0]);
        run.subdomain = static_cast<long long>(in[5].values[0]);
        run.seed = static_cast<int32_t>(in[6].values[0]);
        run.target = in[7].values[0];
        run.max_time = in[8].values[0];
        run.max_evaluations = in[12].values[0];
        run.progress = in[9].class_name == "function_handle";
        run.each_cycle = in[10].values[0] != 0;
        run.display = in[11].values[0] != 0;
        run.fun_missing = in[0].handle_name != FUN_NAME;
        run.progress_missing = run.progress && in[9].handle_name != PROGRESS_NAME;
    }

    std::vector<mxArray*> inputs;
    for (const InputPlan& plan : run.plans) inputs.push_back(create_input(plan));
    mxArray* plhs[OUTPUT_COUNT + 1] = {};

    const Ending ending = call_entry(run.nlhs, plhs, inputs);
    const Outcome outcome = ending.outcome;
    const standin::HostError& error = ending.error;

    if (rejection != 0) {
        count("rejected " + std::to_string(rejection));
        require(outcome == Outcome::HOST_ERROR && error.identifier == id::PRIVATE_INPUTS,
                "expected privateInputs, got " +
                    (outcome == Outcome::HOST_ERROR ? error.identifier : "no error"));
        const std::string named = rejection == -1   ? "(it takes 13 inputs)"
                                  : rejection == -2 ? "(it gives 5 results)"
                                                    : "(input " + std::to_string(rejection) + ",";
        require(error.message.find(named) != std::string::npos,
                "the refusal \"" + error.message + "\" does not name " + named);
        require(run.points.empty() && run.progress_calls.empty(),
                "fun or the progress function ran before a refusal");
    } else {
        Reference ref;
        run_reference(&ref);
        require(ref.points.size() >= run.points.size(),
                "fun was asked about more points than the engine draws");
        for (std::size_t j = 0; j < run.points.size(); ++j) {
            require(same_point(run.points[j], ref.points[j]),
                    "fun's point " + std::to_string(j) + " is not the engine's");
        }
        bool failed = run.failed;
        const Expected missing = {Outcome::HOST_ERROR, "Octave:undefined-function",
                                  "feval: function 'missing_function' not found"};
        if (!failed && run.fun_missing) {
            failed = true;
            run.expected = missing;
            require(run.points.empty(), "fun ran through a handle to a missing function");
        } else if (!failed && run.progress_missing && (run.each_cycle || run.display) &&
                   !(outcome == Outcome::RESULTS && !run.display &&
                     (run.max_time < kInf ||
                      static_cast<double>(run.points.size()) == run.max_evaluations) &&
                     (ref.cycles.empty() ||
                      static_cast<long long>(run.points.size()) <= ref.cycles[0].evaluations))) {
            // (A search cut short before its first cycle ended, without
            // display lines, never calls it.)
            // The end of the first cycle calls it, target or not; or the
            // closing line of a search cut short before that.
            failed = true;
            run.expected = missing;
            const bool cut_early =
                run.display && (run.max_time < kInf ||
                                static_cast<double>(run.points.size()) == run.max_evaluations);
            require((!ref.cycles.empty() &&
                     static_cast<long long>(run.points.size()) == ref.cycles[0].evaluations) ||
                        cut_early,
                    "the missing progress function was not the end of the first cycle");
        }
        if (failed) {
            count("failed: " + (run.expected.outcome == Outcome::INTERRUPT
                                    ? std::string("interrupt")
                                    : run.expected.identifier));
            require_failure(ending, run.expected);
            const bool in_last = !run.progress_calls.empty() &&
                                 run.progress_calls.back().state == "last";
            check_progress_calls(ref, false, 0);
            if (!in_last) {
                // No cycle ended after the failure.
                for (const ProgressRecord& call : run.progress_calls) {
                    require(call.fun_calls <= static_cast<int>(run.points.size()),
                            "a progress call after the failure");
                }
            }
        } else {
            require(outcome == Outcome::RESULTS,
                    "a valid call failed with " + error.identifier + ": " + error.message);
            check_results(plhs, ref);
        }
    }

    release_call(plhs, inputs);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    standin::register_function(FUN_NAME, fun);
    standin::register_function(PROGRESS_NAME, progress);
    fuzz::install_allocation_count();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::run_counted([&] {
        run_one(data, size);
        active = nullptr;
    });
    return 0;
}
