#include "tarvomin_batch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <vector>

#include "bridged_search.h"
#include "cost_bridge.h"
#include "error_ids.h"
#include "host_checks.h"
#include "tarvomin_inputs.h"

namespace {

enum BatchInputSlot { BIN_FORM, BIN_FUN, BIN_LOWER, BIN_POINTS, BIN_TARGET, BIN_MAX_TIME, BIN_VECTORIZED, BATCH_INPUT_COUNT };
enum BatchOutputSlot { BOUT_COSTS, BOUT_STOP, BATCH_OUTPUT_COUNT };

const char* const SLOT_NAMES[BATCH_INPUT_COUNT] = {"call form", "fun",        "lower bounds", "points",
                                                   "target",    "time limit", "vectorized"};

struct BatchInputs {
    const mxArray* fun;
    const mxArray* lower;
    const double* points;  // the host's matrix: column after column
    int count;
    int dimension;
    double target;
    double max_time;
    bool vectorized;
};

[[noreturn]] void reject(int slot, const char* expected) { reject_private_input(SLOT_NAMES, slot, expected); }

double read_scalar(const mxArray* prhs[], int slot) {
    if (!is_real_numeric_scalar(prhs[slot])) reject(slot, "a real scalar");
    return mxGetScalar(prhs[slot]);
}

void read_batch_inputs(int nlhs, int nrhs, const mxArray* prhs[], BatchInputs* inputs) {
    if (nrhs != BATCH_INPUT_COUNT || nlhs > BATCH_OUTPUT_COUNT) {
        report_error(tarvomin_error_id::PRIVATE_INPUTS,
                     "tarvomin_mex is tarvomin's own: call tarvomin instead (as 'batch' it takes %d "
                     "inputs and gives at most %d results)",
                     BATCH_INPUT_COUNT, BATCH_OUTPUT_COUNT);
    }
    if (!is_function_handle(prhs[BIN_FUN])) reject(BIN_FUN, "a function handle");
    inputs->fun = prhs[BIN_FUN];
    if (!is_real_double_array(prhs[BIN_LOWER]) || mxGetNumberOfElements(prhs[BIN_LOWER]) == 0 ||
        mxGetNumberOfElements(prhs[BIN_LOWER]) > 1000000000u) {
        reject(BIN_LOWER, "a real double array of the points' shape");
    }
    inputs->lower = prhs[BIN_LOWER];
    inputs->dimension = static_cast<int>(mxGetNumberOfElements(prhs[BIN_LOWER]));
    const mxArray* points = prhs[BIN_POINTS];
    if (!is_real_double_array(points) || mxGetNumberOfDimensions(points) != 2 ||
        mxGetN(points) != static_cast<std::size_t>(inputs->dimension) || mxGetM(points) == 0 ||
        mxGetM(points) > 100000000u) {
        reject(BIN_POINTS, "a real double matrix with one point per row");
    }
    inputs->points = mxGetPr(points);
    inputs->count = static_cast<int>(mxGetM(points));
    inputs->target = read_scalar(prhs, BIN_TARGET);
    if (std::isnan(inputs->target)) reject(BIN_TARGET, "a real scalar, not NaN");
    inputs->max_time = read_scalar(prhs, BIN_MAX_TIME);
    if (!(inputs->max_time > 0)) reject(BIN_MAX_TIME, "a positive number of seconds");
    const mxArray* vectorized = prhs[BIN_VECTORIZED];
    if (!(mxIsLogical(vectorized) || is_real_numeric_scalar(vectorized)) ||
        mxGetNumberOfElements(vectorized) != 1) {
        reject(BIN_VECTORIZED, "true or false");
    }
    inputs->vectorized = mxGetScalar(vectorized) != 0;
}

// The points row after row, as the bridge takes them.
std::vector<double> rows_of(const BatchInputs& inputs) {
    const auto rows = static_cast<std::size_t>(inputs.count);
    std::vector<double> points(rows * inputs.dimension);
    for (std::size_t k = 0; k < rows; ++k) {
        for (int i = 0; i < inputs.dimension; ++i) points[k * inputs.dimension + i] = inputs.points[k + rows * i];
    }
    return points;
}

void fill_results(int nlhs, mxArray* plhs[], const std::vector<double>& costs, BatchStop stop) {
    mxArray* column = mxCreateDoubleMatrix(costs.size(), 1, mxREAL);
    double* values = mxGetPr(column);
    for (std::size_t k = 0; k < costs.size(); ++k) values[k] = costs[k];
    plhs[BOUT_COSTS] = column;
    if (nlhs > BOUT_STOP) plhs[BOUT_STOP] = mxCreateDoubleScalar(stop);
}

void evaluate(int nlhs, mxArray* plhs[], const BatchInputs& inputs) {
    const std::vector<double> points = rows_of(inputs);
    std::vector<double> costs;
    const BatchStop stop = evaluate_rows(points.data(), inputs.count, inputs.dimension, inputs.target,
                                         deadline_after(inputs.max_time), inputs.vectorized, &costs);
    fill_results(nlhs, plhs, costs, stop);
}

}  // namespace

BridgeClock::time_point deadline_after(double max_time) {
    // Past a billion seconds, no limit; the clock's range stays clear.
    const std::chrono::duration<double> allowed(std::min(max_time, 1e9));
    return BridgeClock::now() + std::chrono::duration_cast<BridgeClock::duration>(allowed);
}

BatchStop evaluate_rows(const double* points, int count, int dimension, double target,
                        BridgeClock::time_point deadline, bool vectorized, std::vector<double>* costs) {
    costs->clear();
    if (vectorized) {
        costs->resize(count);
        bridge_costs_of_rows(points, count, dimension, costs->data());
        bridge_state.evaluation_count += count;
        return EVALUATED_ALL;
    }
    for (int k = 0; k < count; ++k) {
        if (k > 0 && BridgeClock::now() >= deadline) return PASSED_TIME_LIMIT;
        costs->push_back(bridge_cost(points + static_cast<std::size_t>(k) * dimension));
        if (costs->back() <= target && k + 1 < count) return REACHED_TARGET;
    }
    return EVALUATED_ALL;
}

bool is_batch_call(int nrhs, const mxArray* prhs[]) { return is_call_form(nrhs, prhs, "batch"); }

void run_batch_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    BatchInputs inputs;
    read_batch_inputs(nlhs, nrhs, prhs, &inputs);
    const PointShape shape = {mxGetNumberOfDimensions(inputs.lower), mxGetDimensions(inputs.lower)};
    const bool done = run_with_bridge(fun_target(inputs.fun), shape, [&] { evaluate(nlhs, plhs, inputs); });
    if (!done) raise_pending_error();
}
