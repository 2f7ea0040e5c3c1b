// The host's entry into tarvomex: checks the seven inputs, runs one search
// with objective1 as its cost function and returns cost, point and the
// number of evaluations.
#include "bridged_search.h"
#include "cost_bridge.h"
#include "error_ids.h"
#include "tarvomex_inputs.h"
#include "host_api.h"
#include "search.h"

namespace {

const CostTarget OBJECTIVE1 = {"objective1", nullptr, false, error_id::OBJECTIVE_FAILED,
                               error_id::OBJECTIVE_NO_RESULT, error_id::BAD_OBJECTIVE_RESULT};

mxArray* create_scalar_result(double value) {
    mxArray* array = mxCreateDoubleMatrix(1, 1, mxREAL);
    mxGetPr(array)[0] = value;
    return array;
}

// Result 2 has input 1's shape; the point fills its first N elements.
mxArray* create_point_result(const GatewayInputs& inputs, const double* best_point) {
    // For a 2-by-3 input 1 the dimension is 2, so only the first two of six elements are copied;
    // the other four keep the zeros the host creates them with.
    mxArray* array = mxCreateDoubleMatrix(inputs.rows, inputs.columns, mxREAL);
    copy_vector(inputs.dimension, best_point, mxGetPr(array));
    return array;
}

// Cost is stored even when nlhs is 0, since the host provides room for one result and shows it as
// ans; the later slots exist only when requested.
void fill_results(int nlhs, mxArray* plhs[], const GatewayInputs& inputs,
                  const SearchContext& context, double cost) {
    plhs[OUT_COST] = create_scalar_result(cost);
    if (nlhs > OUT_POINT) plhs[OUT_POINT] = create_point_result(inputs, context.best_point);
    if (nlhs > OUT_EVALUATIONS) {
        plhs[OUT_EVALUATIONS] =
            create_scalar_result(static_cast<double>(bridge_state.evaluation_count));
    }
}

// Bounds and resolution stay pointers into the host's input arrays. The two nulls are the cycle
// hook and its data, which this entry does not use.
SearchSettings settings_of(const GatewayInputs& inputs) {
    return {inputs.dimension,        inputs.lower,           inputs.upper,
            inputs.resolution,       inputs.refinement_limit, inputs.subdomain_limit,
            inputs.seed,             inputs.target_cost,     nullptr,
            nullptr};
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    // Must come first: read_gateway_inputs indexes all seven slots without looking at nrhs.
    check_argument_counts(nlhs, nrhs);
    reject_nested_call(error_id::NESTED_CALL,
                       "Cannot start a search from inside objective1: one search runs at a time");
    GatewayInputs inputs;
    read_gateway_inputs(prhs, &inputs);
    // objective1 gets an N-by-1 column whatever the shape of input 1.
    const mwSize column[2] = {static_cast<mwSize>(inputs.dimension), 1};
    // Results are built inside the callback, where the search context holding the best point is at
    // hand.
    const bool done = run_bridged_search(
        settings_of(inputs), OBJECTIVE1, {2, column},
        [&](const SearchContext& context, double cost) {
            fill_results(nlhs, plhs, inputs, context, cost);
        });
    if (!done) raise_pending_error();
}
