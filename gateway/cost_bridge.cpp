#include "cost_bridge.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "error_ids.h"

BridgeState bridge_state = {nullptr, nullptr, 0, false, {}, {false, 0, {}}, CutShort::NOT};

namespace {

#if defined(TARVOMEX_HOST_MATLAB)
// Turns a host string array into text and releases it.
std::string take_text(mxArray* array) {
    std::string text;
    if (array != nullptr) {
        if (char* chars = mxArrayToString(array)) {
            text = chars;
            mxFree(chars);
        }
        mxDestroyArray(array);
    }
    return text;
}

// The failed function's own message and identifier, from the error object
// that the trapped call returned.
ObjectiveFailure describe_host_error(mxArray* error_object, const char* failed_id) {
    ObjectiveFailure failure;
    failure.message = take_text(mxGetProperty(error_object, 0, "message"));
    failure.identifier = take_text(mxGetProperty(error_object, 0, "identifier"));
    mxDestroyArray(error_object);
    if (failure.identifier.empty()) failure.identifier = failed_id;
    return failure;
}

// MATLAB traps the error here, so that it is raised again only once the
// call has released everything.
void call_trapped(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name,
                  const char* failed_id) {
    mxArray* error_object = mexCallMATLABWithTrap(nlhs, plhs, nrhs, prhs, name);
    if (error_object != nullptr) throw describe_host_error(error_object, failed_id);
}
#else
// Octave unwinds a failing call (an error in it, no such function, an
// interrupt) through this one as a C++ exception of its own; the engine and
// the gateway release what they hold on the way, and the error reaches the
// caller untouched, with the function's own message and identifier. (A
// trapped call would keep only a generic message.)
void call_trapped(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name,
                  const char*) {
    mexCallMATLAB(nlhs, plhs, nrhs, prhs, name);
}
#endif

std::string describe_shape(const mxArray* result) {
    const mwSize count = mxGetNumberOfDimensions(result);
    const mwSize* dimensions = mxGetDimensions(result);
    std::string shape;
    for (mwSize i = 0; i < count; ++i) {
        if (i > 0) shape += "-by-";
        shape += std::to_string(static_cast<unsigned long long>(dimensions[i]));
    }
    return shape;
}

// "an" before the sound of a vowel: 8, 11, 18, 80..., 11000, ...
std::string with_article(const std::string& phrase) {
    const std::size_t digits = phrase.find_first_not_of("0123456789");
    const bool eleven_or_eighteen = (phrase.compare(0, 2, "11") == 0 ||
                                     phrase.compare(0, 2, "18") == 0) && digits % 3 == 2;
    return (phrase[0] == '8' || eleven_or_eighteen ? "an " : "a ") + phrase;
}

// What the result is, for the message of a result the bridge cannot use.
std::string describe_result(const mxArray* result) {
    const std::string class_name = mxGetClassName(result);
    if (!mxIsNumeric(result)) return "a value of class " + class_name;
    if (mxIsEmpty(result)) return "an empty " + class_name + " array";
    const std::string kind = mxIsComplex(result) ? "complex " + class_name : class_name;
    if (mxGetNumberOfElements(result) == 1) return "a " + kind + " value";
    return with_article(describe_shape(result) + " " + kind + " array");
}

// A complex cost is a fault of the cost function: dropping its imaginary
// part would hide it.
bool is_usable_result(const mxArray* result, const CostTarget& target) {
    if (!mxIsNumeric(result) || mxIsEmpty(result) || mxIsComplex(result)) return false;
    return !target.scalar_only || mxGetNumberOfElements(result) == 1;
}

ObjectiveFailure bad_result_failure(const mxArray* result, const CostTarget& target) {
    const char* wanted = target.scalar_only
                             ? "a real numeric scalar, the cost"
                             : "a real numeric value whose first element is the cost";
    return {target.bad_result_id, std::string(target.label) + " returned " +
                                      describe_result(result) + "; it must return " +
                                      wanted};
}

void record_evaluation(double cost) {
    record_cost(&bridge_state.record, mxGetPr(bridge_state.input),
                mxGetNumberOfElements(bridge_state.input), cost);
}

// Asked for one evaluation more than the limit allows: the search ends
// there, so that a search of exactly that length ends as it would anyway.
void check_evaluation_limit() {
    const long long limit = bridge_state.target.evaluation_limit;
    if (limit >= 0 && bridge_state.evaluation_count >= limit) {
        bridge_state.cut_short = CutShort::EVALUATION_LIMIT;
        throw SearchCutShort{};
    }
}

// One clock read per evaluation, and only with a limit set.
void check_deadline() {
    const BridgeClock::time_point deadline = bridge_state.target.deadline;
    if (deadline != BridgeClock::time_point::max() && BridgeClock::now() > deadline) {
        bridge_state.cut_short = CutShort::TIME_LIMIT;
        throw SearchCutShort{};
    }
}

// The cost of the point in the bridge's point array.
double evaluate_input() {
    check_evaluation_limit();
    const CostTarget& target = bridge_state.target;
    mxArray* result = nullptr;
    if (target.handle != nullptr) {
        mxArray* arguments[2] = {const_cast<mxArray*>(target.handle), bridge_state.input};
        call_host_function(1, &result, 2, arguments, "feval", target.failed_id);
    } else {
        call_host_function(1, &result, 1, &bridge_state.input, target.label, target.failed_id);
    }
    bridge_state.evaluation_count += 1;
    if (result == nullptr) {
        throw ObjectiveFailure{target.no_result_id, std::string(target.label) + " returned no value"};
    }
    if (!is_usable_result(result, target)) {
        ObjectiveFailure failure = bad_result_failure(result, target);
        mxDestroyArray(result);
        throw failure;
    }
    // Each result is destroyed once read, so that a call's memory does not
    // grow with its number of evaluations.
    const double cost = mxGetScalar(result);
    mxDestroyArray(result);
    record_evaluation(cost);
    check_deadline();
    if (std::isnan(cost) && target.nan_is_worst) return HUGE_VAL;
    return cost;
}

// The matrix that carries a call's points, made again only when the number
// of points changes (a start has ended).
mxArray* rows_input_for(int count, int dimension) {
    mxArray*& input = bridge_state.rows_input;
    const auto rows = static_cast<std::size_t>(count);
    const auto columns = static_cast<std::size_t>(dimension);
    if (input != nullptr && (mxGetM(input) != rows || mxGetN(input) != columns)) {
        mxDestroyArray(input);
        input = nullptr;
    }
    if (input == nullptr) input = mxCreateDoubleMatrix(rows, columns, mxREAL);
    return input;
}

std::string describe_costs(const mxArray* result) {
    const std::string class_name = mxGetClassName(result);
    if (!mxIsNumeric(result)) return "a value of class " + class_name;
    if (mxIsEmpty(result)) return "an empty " + class_name + " array";
    const std::string kind = mxIsComplex(result) ? "complex " + class_name : class_name;
    return with_article(describe_shape(result) + " " + kind + " array");
}

bool holds_costs(const mxArray* result, int count) {
    if (!mxIsNumeric(result) || mxIsComplex(result) || mxGetNumberOfDimensions(result) != 2) {
        return false;
    }
    const auto wanted = static_cast<std::size_t>(count);
    const std::size_t rows = mxGetM(result);
    const std::size_t columns = mxGetN(result);
    return (rows == wanted && columns == 1) || (rows == 1 && columns == wanted);
}

// Takes over the array and returns it as a plain double array, converted by
// the host when it is of another class or sparse.
mxArray* as_plain_doubles(mxArray* result) {
    const char* conversions[2] = {mxIsSparse(result) ? "full" : nullptr,
                                  mxIsDouble(result) ? nullptr : "double"};
    for (const char* conversion : conversions) {
        if (conversion == nullptr) continue;
        mxArray* converted = nullptr;
        try {
            call_host_function(1, &converted, 1, &result, conversion,
                               bridge_state.target.failed_id);
        } catch (...) {
            mxDestroyArray(result);
            throw;
        }
        mxDestroyArray(result);
        result = converted;
        if (result == nullptr) {
            throw ObjectiveFailure{bridge_state.target.bad_result_id,
                                   std::string(bridge_state.target.label) +
                                       " returned costs that could not be read as doubles"};
        }
    }
    return result;
}

}  // namespace

void record_cost(EvaluationRecord* record, const double* point, std::size_t count, double cost) {
    if (!record->has_cost || cost < record->cost || (std::isnan(record->cost) && !std::isnan(cost))) {
        record->has_cost = true;
        record->cost = cost;
        record->point.assign(point, point + count);
    }
}

void bridge_costs_of_rows(const double* points, int count, int dimension, double* costs) {
    const CostTarget& target = bridge_state.target;
    mxArray* input = rows_input_for(count, dimension);
    double* matrix = mxGetPr(input);
    const auto rows = static_cast<std::size_t>(count);
    for (std::size_t k = 0; k < rows; ++k) {
        const double* point = points + k * dimension;
        for (int i = 0; i < dimension; ++i) matrix[k + rows * i] = point[i];
    }
    mxArray* result = nullptr;
    mxArray* arguments[2] = {const_cast<mxArray*>(target.handle), input};
    call_host_function(1, &result, 2, arguments, "feval", target.failed_id);
    if (result == nullptr) {
        throw ObjectiveFailure{target.no_result_id, std::string(target.label) + " returned no value"};
    }
    if (!holds_costs(result, count)) {
        ObjectiveFailure failure{target.bad_result_id,
                                 std::string(target.label) + " returned " +
                                     describe_costs(result) + " for " + std::to_string(count) +
                                     (count == 1 ? " point" : " points") + "; it must return " +
                                     std::to_string(count) +
                                     " real numeric costs, a column or a row, one per row of "
                                     "its input"};
        mxDestroyArray(result);
        throw failure;
    }
    result = as_plain_doubles(result);
    copy_vector(count, mxGetPr(result), costs);
    mxDestroyArray(result);
}

void call_host_function(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name,
                        const char* failed_id) {
    call_trapped(nlhs, plhs, nrhs, prhs, name, failed_id);
}

BridgeSession::BridgeSession(const CostTarget& target, mwSize dimension_count,
                             const mwSize* dimensions) {
    bridge_state.evaluation_count = 0;
    bridge_state.target = target;
    bridge_state.record.has_cost = false;
    bridge_state.record.point.clear();
    bridge_state.cut_short = CutShort::NOT;
    bridge_state.input =
        mxCreateNumericArray(dimension_count, dimensions, mxDOUBLE_CLASS, mxREAL);
    bridge_state.in_call = true;
}

BridgeSession::~BridgeSession() {
    // Nothing of a call outlives it, the record's point included.
    std::vector<double>().swap(bridge_state.record.point);
    mxDestroyArray(bridge_state.input);
    bridge_state.input = nullptr;
    if (bridge_state.rows_input != nullptr) mxDestroyArray(bridge_state.rows_input);
    bridge_state.rows_input = nullptr;
    bridge_state.in_call = false;
}

double cost_bridge(SearchContext* context, const double* point) {
    copy_vector(context->dimension, point, mxGetPr(bridge_state.input));
    return evaluate_input();
}

double bridge_cost(const double* point) {
    const mwSize count = mxGetNumberOfElements(bridge_state.input);
    copy_vector(static_cast<int>(count), point, mxGetPr(bridge_state.input));
    return evaluate_input();
}
