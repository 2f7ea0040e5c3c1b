// The host's entry into tarvomex: checks the seven inputs, runs one search
// with objective1 as its cost function and returns cost, point and the
// number of evaluations.
#include <cstdio>
#include <memory>

#include "cost_bridge.h"
#include "error_ids.h"
#include "gateway_inputs.h"
#include "host_api.h"
#include "search.h"

namespace {

struct ContextRelease {
    void operator()(SearchContext* context) const { context_release(context); }
};
using ContextHandle = std::unique_ptr<SearchContext, ContextRelease>;

// The error of a failed call, kept outside every C++ scope so that the host's
// error call, which does not return, is made with nothing left to release.
struct PendingError {
    char identifier[128];
    char message[1024];
};
PendingError pending_error;

void reject_nested_call() {
    if (bridge_state.in_call) {
        report_error(error_id::NESTED_CALL, "Cannot start a search from inside objective1: one search runs at a time");
    }
}

ContextHandle create_search(const GatewayInputs& inputs) {
    ContextHandle context(context_create(inputs.dimension, inputs.refinement_limit,
                                         inputs.subdomain_limit, inputs.target_cost));
    context->cost_function = cost_bridge;
    context->seed = inputs.seed;
    for (int i = 0; i < inputs.dimension; ++i) {
        context->axes[i] = axis_create(inputs.lower[i], inputs.upper[i]);
        context->axes[i]->precision = inputs.resolution[i];
    }
    return context;
}

mxArray* create_scalar_result(double value) {
    mxArray* array = mxCreateDoubleMatrix(1, 1, mxREAL);
    mxGetPr(array)[0] = value;
    return array;
}

// Result 2 has input 1's shape; the point fills its first N elements.
mxArray* create_point_result(const GatewayInputs& inputs, const double* best_point) {
    mxArray* array = mxCreateDoubleMatrix(inputs.rows, inputs.columns, mxREAL);
    copy_vector(inputs.dimension, best_point, mxGetPr(array));
    return array;
}

void fill_results(int nlhs, mxArray* plhs[], const GatewayInputs& inputs,
                  const SearchContext* context, double cost) {
    plhs[OUT_COST] = create_scalar_result(cost);
    if (nlhs > OUT_POINT) plhs[OUT_POINT] = create_point_result(inputs, context->best_point);
    if (nlhs > OUT_EVALUATIONS) {
        plhs[OUT_EVALUATIONS] =
            create_scalar_result(static_cast<double>(bridge_state.evaluation_count));
    }
}

// Runs the search and fills the results; everything it creates is released
// on leaving, whether the search ends, objective1 fails, or the host unwinds
// the call (an interrupt).
bool run_gateway_search(int nlhs, mxArray* plhs[], const GatewayInputs& inputs) {
    try {
        const BridgeSession bridge(inputs.dimension);
        const ContextHandle context = create_search(inputs);
        const double cost = run_search(context.get());
        fill_results(nlhs, plhs, inputs, context.get(), cost);
        return true;
    } catch (const ObjectiveFailure& failure) {
        std::snprintf(pending_error.identifier, sizeof pending_error.identifier, "%s",
                      failure.identifier.c_str());
        std::snprintf(pending_error.message, sizeof pending_error.message, "%s",
                      failure.message.c_str());
        return false;
    }
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    check_argument_counts(nlhs, nrhs);
    reject_nested_call();
    GatewayInputs inputs;
    read_gateway_inputs(prhs, &inputs);
    if (!run_gateway_search(nlhs, plhs, inputs)) {
        report_error(pending_error.identifier, "%s", pending_error.message);
    }
}
