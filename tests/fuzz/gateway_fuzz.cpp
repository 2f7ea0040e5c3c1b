// Fuzz target: mexFunction through the stand-in host, with random input lists
// and a random objective1. Every call must end with its results or with the
// host's error, the right one of the two, and leave no array and no engine
// allocation alive; a successful call's results are checked against what
// objective1 was really asked and really answered.
//
// Input format, read byte by byte from the front (missing bytes read as 0):
//   nrhs % 10, nlhs % 5,
//   per input: kind, shape, then one value code per element (see read_value),
//   script length % 9, then per script entry: operation, parameter,
//   then a late failure: call number (byte * 3, 0 = none), operation, parameter.
// objective1's call i follows script entry i % length (an empty script is the
// smooth bowl), except at the late failure's call number.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cost_bridge.h"
#include "error_ids.h"
#include "fuzz_support.h"
#include "search.h"
#include "standin_host.h"

namespace {

using namespace fuzz;

// A search never asks for more: longer ones end with this host error.
constexpr int CALL_BUDGET = 300;

InputPlan read_input(Bytes& bytes) {
    InputPlan plan;
    fuzz::set_basic_kind(plan, bytes.next() % 16);
    fuzz::read_shape_and_values(bytes, plan);
    return plan;
}

enum class Operation {
    BOWL,
    NAN_COST,
    PLUS_INF,
    MINUS_INF,
    PALETTE_COST,
    VECTOR,
    OTHER_NUMERIC,
    EMPTY_NUMERIC,
    NON_NUMERIC,
    NO_RESULT,
    ERROR,
    MISSING_FUNCTION,
    INTERRUPT,
    NESTED_UNCAUGHT,
    NESTED_CAUGHT,
    FLAT,
    COUNT
};

struct Step {
    Operation operation;
    uint8_t parameter;
};

Step read_step(Bytes& bytes) {
    const uint8_t operation = bytes.next() % static_cast<int>(Operation::COUNT);
    return {static_cast<Operation>(operation), bytes.next()};
}

// State of the objective1 of the current fuzz input.
struct Objective {
    std::vector<Step> script;
    int late_call = 0;  // 0: none
    Step late_step{};
    int dimension = 0;
    std::vector<double> lower, upper;  // the first N bounds
    int calls = 0;
    std::size_t live_at_first_call = 0;
    std::vector<std::vector<double>> points;
    std::vector<double> costs;  // what mxGetScalar reads from each numeric result
    bool failed = false;
    int failed_at = 0;
    Expected expected;  // how the call that failed inside objective1 must end
};
// The objective of the input being run; owned by run_one.
Objective* active = nullptr;

void note_failure(Outcome outcome, const std::string& identifier, const std::string& message) {
    active->failed = true;
    active->failed_at = active->calls - 1;
    active->expected = {outcome, identifier, message};
}

mxArray* numeric_result(double cost) { return standin::create_scalar(cost); }

void record_cost(const mxArray* result) { active->costs.push_back(mxGetScalar(result)); }

// A valid call made from inside objective1; it must be refused.
void call_nested(bool let_through) {
    const standin::HostError error = refused_nested_call(
        {standin::create_scalar(0), standin::create_scalar(1), standin::create_scalar(1e-3),
         standin::create_scalar(1), standin::create_scalar(1), standin::create_scalar(1),
         standin::create_scalar(-kInf)},
        1, error_id::NESTED_CALL);
    if (let_through) throw error;
}

void objective1(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    const int call = active->calls++;
    require(!active->failed, "objective1 was called again after it failed");
    require(nlhs == 1 && nrhs == 1, "objective1 called with other than one input and one result");
    const mxArray* x = prhs[0];
    require(standin::is_live(x), "objective1 was handed an array that is not live");
    require(mxIsDouble(x) && !mxIsComplex(x) && !mxIsSparse(x) &&
                mxGetM(x) == static_cast<std::size_t>(active->dimension) && mxGetN(x) == 1,
            "objective1 was not handed an N-by-1 real double column");
    // One input array for the whole call and each result destroyed once read:
    // the number of live arrays must not grow with the evaluations.
    if (call == 0) active->live_at_first_call = standin::live_arrays();
    require(standin::live_arrays() <= active->live_at_first_call,
            "live arrays grow with the evaluations");
    const double* point = mxGetPr(x);
    require_within_bounds(point, active->lower, active->upper, active->dimension);
    active->points.emplace_back(point, point + active->dimension);
    show_point("call", call, point, active->dimension);

    if (call >= CALL_BUDGET) {
        note_failure(Outcome::HOST_ERROR, "fuzz:budget", "search longer than the budget");
        throw standin::HostError{"fuzz:budget", "search longer than the budget"};
    }
    Step step = active->script.empty() ? Step{Operation::BOWL, 0}
                                       : active->script[call % active->script.size()];
    if (active->late_call != 0 && call == active->late_call) step = active->late_step;

    const double cost = bowl(point, active->dimension);
    mxArray* result = nullptr;
    switch (step.operation) {
        case Operation::BOWL:
            result = numeric_result(cost);
            break;
        case Operation::NAN_COST:
            result = numeric_result(kNaN);
            break;
        case Operation::PLUS_INF:
            result = numeric_result(kInf);
            break;
        case Operation::MINUS_INF:
            result = numeric_result(-kInf);
            break;
        case Operation::PALETTE_COST:
            result = numeric_result(PALETTE[step.parameter % PALETTE_SIZE]);
            break;
        case Operation::FLAT:
            result = numeric_result(1.0);
            break;
        case Operation::VECTOR: {
            const std::size_t rows = step.parameter % 3 + 1,
                              columns = (step.parameter >> 2) % 4 + 1;
            std::vector<double> values(rows * columns, -1e9);
            values[0] = cost;
            if (values.size() > 1) values[1] = kNaN;
            result = standin::create_matrix(rows, columns, values);
            break;
        }
        case Operation::OTHER_NUMERIC: {
            // A complex cost is refused, even with a zero imaginary part.
            static const char* const CLASSES[] = {"single", "int32", "double"};
            const int which = step.parameter % 3;
            result = standin::create_array(CLASSES[which], 1, 1, {cost}, which == 2);
            if (which == 2) note_failure(Outcome::HOST_ERROR, error_id::BAD_OBJECTIVE_RESULT, "");
            break;
        }
        case Operation::EMPTY_NUMERIC: {
            static const std::size_t SHAPES[][2] = {{0, 0}, {0, 3}, {1, 0}, {4, 0}};
            const auto& shape = SHAPES[step.parameter % 4];
            result =
                standin::create_array(step.parameter & 4 ? "single" : "double", shape[0], shape[1]);
            note_failure(Outcome::HOST_ERROR, error_id::BAD_OBJECTIVE_RESULT, "");
            break;
        }
        case Operation::NON_NUMERIC:
            result = non_numeric_result(step.parameter, "objective1");
            note_failure(Outcome::HOST_ERROR, error_id::BAD_OBJECTIVE_RESULT, "");
            break;
        case Operation::NO_RESULT:
            note_failure(Outcome::HOST_ERROR, error_id::OBJECTIVE_NO_RESULT, "");
            return;
        case Operation::ERROR: {
            static const char* const IDS[] = {"fuzz:objective", "", "a:b:c"};
            const std::string id = IDS[step.parameter % 3];
            const std::string message = "objective1 failed at call " + std::to_string(call);
            note_failure(Outcome::HOST_ERROR, id, message);
            throw standin::HostError{id, message};
        }
        case Operation::MISSING_FUNCTION:
            note_failure(Outcome::HOST_ERROR, "Octave:undefined-function",
                         "feval: function 'objective1' not found");
            throw standin::HostError{"Octave:undefined-function",
                                     "feval: function 'objective1' not found"};
        case Operation::INTERRUPT:
            note_failure(Outcome::INTERRUPT, "", "");
            throw standin::Interrupt{};
        case Operation::NESTED_UNCAUGHT:
            note_failure(Outcome::HOST_ERROR, error_id::NESTED_CALL, "");
            call_nested(true);
            fail("unreachable");
        case Operation::NESTED_CAUGHT:
            call_nested(false);
            result = numeric_result(cost);
            break;
        case Operation::COUNT:
            fail("unreachable");
    }
    if (mxIsNumeric(result) && !mxIsEmpty(result) && !mxIsComplex(result)) record_cost(result);
    plhs[0] = result;
}

// The gateway's documented input rules, in the order it applies them: the
// identifier of the first rule broken, or empty when the inputs are valid.
std::string expected_rejection(int nlhs, const std::vector<InputPlan>& in) {
    if (in.size() != 7) return error_id::INPUT_COUNT;
    if (nlhs > 3) return error_id::OUTPUT_COUNT;
    if (!in[0].real_double()) return error_id::NOT_REAL_DOUBLE;
    if (in[0].elements() == 0) return error_id::EMPTY_BOUNDS;
    const std::size_t n = in[0].rows > 1 ? in[0].rows : in[0].columns;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(in[0].values[i])) return error_id::NON_FINITE_BOUND;
    }
    if (!in[1].real_double()) return error_id::NOT_REAL_DOUBLE;
    if (in[1].elements() < n) return error_id::TOO_FEW_VALUES;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(in[1].values[i])) return error_id::NON_FINITE_BOUND;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!(std::fabs(in[1].values[i] - in[0].values[i]) <= AXIS_MAX_RANGE)) {
            return error_id::RANGE_OVERFLOW;
        }
    }
    if (!in[2].real_double()) return error_id::NOT_REAL_DOUBLE;
    if (in[2].elements() < n) return error_id::TOO_FEW_VALUES;
    for (int slot = 3; slot <= 5; ++slot) {
        if (!in[slot].real_numeric_scalar()) return error_id::NOT_SCALAR;
        if (std::isnan(in[slot].values[0])) return error_id::NAN_SCALAR;
        if (slot == 5 && !(in[5].values[0] > -2147483649.0 && in[5].values[0] < 2147483648.0)) {
            return error_id::SEED_RANGE;
        }
    }
    if (!in[6].real_numeric_scalar()) return error_id::NOT_SCALAR;
    return "";
}

// A cycle count as the search uses it: truncated toward zero, saturated at
// the ends of the 32-bit range.
long long cycle_count(double value) {
    if (value >= 2147483648.0) return 2147483647;
    if (value <= -2147483649.0) return -2147483648LL;
    return static_cast<long long>(value);
}

// The results of a call that ran to its end.
void check_results(int nlhs, mxArray* plhs[], const std::vector<InputPlan>& in) {
    const InputPlan& lower = in[0];
    const int n = active->dimension;
    const int filled = nlhs > 1 ? nlhs : 1;
    for (int i = 0; i < 4; ++i) {
        require((plhs[i] != nullptr) == (i < filled),
                "result slot " + std::to_string(i) + " filled against the result count");
    }
    const mxArray* cost_array = plhs[0];
    require(mxIsDouble(cost_array) && !mxIsComplex(cost_array) && mxGetM(cost_array) == 1 &&
                mxGetN(cost_array) == 1,
            "result 1 is not a real 1-by-1 double");
    const double cost = mxGetPr(cost_array)[0];
    if (nlhs >= 3) {
        require(mxGetM(plhs[2]) == 1 && mxGetN(plhs[2]) == 1, "result 3 is not 1-by-1");
        require(mxGetPr(plhs[2])[0] == active->calls,
                "result 3 is " + std::to_string(mxGetPr(plhs[2])[0]) + " but objective1 ran " +
                    std::to_string(active->calls) + " times");
    }
    std::vector<double> point(n, 0.0);
    if (nlhs >= 2) {
        const mxArray* p = plhs[1];
        require(mxIsDouble(p) && !mxIsComplex(p) && mxGetM(p) == lower.rows &&
                    mxGetN(p) == lower.columns,
                "result 2 does not have the shape of input 1");
        const double* data = mxGetPr(p);
        for (std::size_t i = 0; i < lower.elements(); ++i) {
            if (i < static_cast<std::size_t>(n)) {
                point[i] = data[i];
            } else {
                require(data[i] == 0, "result 2 holds values after the first N elements");
            }
        }
    }

    const std::size_t calls = active->points.size();
    if (calls == 0) {
        require(cost == 0, "a search without evaluations did not report cost 0");
        for (double v : point) require(v == 0, "a search without evaluations moved the point");
        return;
    }
    // The pair returned is one objective1 was asked about and answered.
    bool seen = false;
    for (std::size_t c = 0; c < calls && !seen; ++c) {
        if (!same_double(active->costs[c], cost)) continue;
        seen = nlhs < 2 || [&] {
            for (int i = 0; i < n; ++i) {
                if (!same_double(active->points[c][i], point[i])) return false;
            }
            return true;
        }();
    }
    require(seen, "the returned cost and point are not a pair objective1 saw");

    bool any_nan = false;
    for (double c : active->costs) any_nan = any_nan || std::isnan(c);
    if (any_nan) return;  // a NaN best holds its phase; the rules below assume order
    double lowest = active->costs[0];
    for (double c : active->costs) lowest = c < lowest ? c : lowest;
    require(same_double(cost, lowest) || cost == lowest,
            "the returned cost is not the lowest objective1 gave");
    // The search stops after the first batch of two that reaches the target,
    // and otherwise spends its whole budget.
    const double target = in[6].values[0];
    std::size_t stop = 0;
    for (std::size_t c = 0; c < calls && stop == 0; ++c) {
        if (target >= active->costs[c]) stop = c / 2 * 2 + 2;
    }
    const long long refinement = cycle_count(in[3].values[0]);
    const long long subdomain = cycle_count(in[4].values[0]);
    const long long budget = refinement > 0 && subdomain > 0 ? 2 * refinement * subdomain : 0;
    if (stop != 0) {
        require(calls == stop, "the search went on past the batch that reached the target");
    } else {
        require(static_cast<long long>(calls) == budget,
                "the search made " + std::to_string(calls) + " evaluations, expected " +
                    std::to_string(budget));
    }
}

void run_one(const uint8_t* data, std::size_t size) {
    Bytes bytes(data, size);
    const int nrhs = bytes.next() % 10;
    const int nlhs = bytes.next() % 5;
    std::vector<InputPlan> plans;
    if (show) std::fprintf(stderr, "nrhs %d, nlhs %d\n", nrhs, nlhs);
    for (int i = 0; i < nrhs; ++i) {
        plans.push_back(read_input(bytes));
        show_input(i, plans.back());
    }
    Objective objective;
    active = &objective;
    const int steps = bytes.next() % 9;
    for (int i = 0; i < steps; ++i) active->script.push_back(read_step(bytes));
    active->late_call = bytes.next() * 3;
    active->late_step = read_step(bytes);
    if (show) {
        std::fprintf(stderr, "objective1 script:");
        for (const Step& step : active->script) {
            std::fprintf(stderr, " %d/%d", static_cast<int>(step.operation), step.parameter);
        }
        std::fprintf(stderr, "; at call %d: %d/%d\n", active->late_call,
                     static_cast<int>(active->late_step.operation), active->late_step.parameter);
    }

    const std::string rejection = expected_rejection(nlhs, plans);
    if (rejection.empty()) {
        const InputPlan& lower = plans[0];
        active->dimension = static_cast<int>(lower.rows > 1 ? lower.rows : lower.columns);
        active->lower.assign(lower.values.begin(), lower.values.begin() + active->dimension);
        active->upper.assign(plans[1].values.begin(), plans[1].values.begin() + active->dimension);
    }

    std::vector<mxArray*> inputs;
    for (const InputPlan& plan : plans) inputs.push_back(create_input(plan));
    mxArray* plhs[4] = {nullptr, nullptr, nullptr, nullptr};

    const Ending ending = call_entry(nlhs, plhs, inputs);
    const Outcome outcome = ending.outcome;
    const standin::HostError& error = ending.error;
    if (!rejection.empty()) {
        count("rejected " + rejection);
        require(outcome == Outcome::HOST_ERROR && error.identifier == rejection,
                "expected the rejection " + rejection + ", got " +
                    (outcome == Outcome::HOST_ERROR ? error.identifier : "no rejection"));
        require(active->calls == 0, "objective1 ran before a rejection");
    } else if (active->failed) {
        count("objective1 failed: " + (outcome == Outcome::INTERRUPT
                                           ? std::string("interrupt")
                                           : active->expected.identifier));
        require_failure(ending, active->expected);
        require(active->calls == active->failed_at + 1,
                "the call made " + std::to_string(active->calls) +
                    " evaluations, but objective1 failed at evaluation " +
                    std::to_string(active->failed_at + 1));
    } else {
        require(outcome == Outcome::RESULTS,
                "a valid call failed with " + error.identifier + ": " + error.message);
        check_results(nlhs, plhs, plans);
        count(active->calls == 0 ? "results, no evaluation" : "results after evaluations");
    }
    release_call(plhs, inputs);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    standin::register_function("objective1", objective1);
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
