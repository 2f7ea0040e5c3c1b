#include "cost_bridge.h"

#include <cstddef>

#include "error_ids.h"

BridgeState bridge_state = {nullptr, 0, false};

namespace {

const char OBJECTIVE_NAME[] = "objective1";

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

// objective1's own message and identifier, from the error object that the
// trapped call returned.
ObjectiveFailure describe_objective_error(mxArray* error_object) {
    ObjectiveFailure failure;
    failure.message = take_text(mxGetProperty(error_object, 0, "message"));
    failure.identifier = take_text(mxGetProperty(error_object, 0, "identifier"));
    mxDestroyArray(error_object);
    if (failure.identifier.empty()) failure.identifier = error_id::OBJECTIVE_FAILED;
    return failure;
}

// MATLAB traps objective1's error here, so that it is raised again only once
// the call has released everything.
void call_objective(mxArray** result) {
    mxArray* error_object =
        mexCallMATLABWithTrap(1, result, 1, &bridge_state.input, OBJECTIVE_NAME);
    if (error_object != nullptr) throw describe_objective_error(error_object);
}
#else
// Octave unwinds a failing objective1 (an error in it, no such function, an
// interrupt) through this call as a C++ exception of its own; the engine and
// the gateway release what they hold on the way, and the error reaches the
// caller untouched, with objective1's own message and identifier. (A trapped
// call would keep only a generic message.)
void call_objective(mxArray** result) {
    mexCallMATLAB(1, result, 1, &bridge_state.input, OBJECTIVE_NAME);
}
#endif

ObjectiveFailure describe_bad_result(const mxArray* result) {
    const std::string class_name = mxGetClassName(result);
    if (mxIsNumeric(result)) {
        return {error_id::BAD_OBJECTIVE_RESULT,
                std::string(OBJECTIVE_NAME) + " returned an empty " + class_name +
                    " array; it must return a numeric value whose first element is the cost"};
    }
    return {error_id::BAD_OBJECTIVE_RESULT,
            std::string(OBJECTIVE_NAME) + " returned a value of class " + class_name +
                "; it must return a numeric value whose first element is the cost"};
}

}  // namespace

BridgeSession::BridgeSession(int dimension) {
    bridge_state.evaluation_count = 0;
    bridge_state.input = mxCreateDoubleMatrix(static_cast<std::size_t>(dimension), 1, mxREAL);
    bridge_state.in_call = true;
}

BridgeSession::~BridgeSession() {
    mxDestroyArray(bridge_state.input);
    bridge_state.input = nullptr;
    bridge_state.in_call = false;
}

double cost_bridge(SearchContext* context, const double* point) {
    copy_vector(context->dimension, point, mxGetPr(bridge_state.input));

    mxArray* result = nullptr;
    call_objective(&result);
    bridge_state.evaluation_count += 1;
    if (result == nullptr) {
        throw ObjectiveFailure{error_id::OBJECTIVE_NO_RESULT,
                               std::string(OBJECTIVE_NAME) + " returned no value"};
    }
    if (!mxIsNumeric(result) || mxIsEmpty(result)) {
        ObjectiveFailure failure = describe_bad_result(result);
        mxDestroyArray(result);
        throw failure;
    }
    // Each result is destroyed once read, so that a call's memory does not
    // grow with its number of evaluations.
    const double cost = mxGetScalar(result);
    mxDestroyArray(result);
    return cost;
}
