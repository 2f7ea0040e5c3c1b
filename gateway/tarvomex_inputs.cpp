// Input checks at the host boundary: nothing the caller passes may crash the
// host or make the engine read past an array.
#include "tarvomex_inputs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "error_ids.h"
#include "host_checks.h"
#include "search.h"

namespace {

const char* const INPUT_NAMES[INPUT_COUNT] = {
    "lower bounds",     "upper bounds", "resolution",  "refinement cycles",
    "subdomain cycles", "seed",         "target cost",
};

// Two doubles that bracket the values whose truncation fits a 32-bit int.
constexpr double INT32_ABOVE = 2147483648.0;
constexpr double INT32_BELOW = -2147483649.0;

const char* describe_non_finite(double value) {
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "Inf" : "-Inf";
}

void require_real_double_array(const mxArray* prhs[], int slot) {
    if (!is_real_double_array(prhs[slot])) {
        report_error(error_id::NOT_REAL_DOUBLE, "Input %d (%s) must be a real, full double array",
                     slot + 1, INPUT_NAMES[slot]);
    }
}

void require_values_for_each_variable(const mxArray* prhs[], int slot, int dimension) {
    if (mxGetNumberOfElements(prhs[slot]) < static_cast<std::size_t>(dimension)) {
        report_error(error_id::TOO_FEW_VALUES,
                     "Input %d (%s) must hold at least %d values, one per variable", slot + 1,
                     INPUT_NAMES[slot], dimension);
    }
}

// Only the first N values are read by the search, so only they are checked.
void require_finite_bounds(const double* values, int slot, int dimension) {
    for (int i = 0; i < dimension; ++i) {
        if (!std::isfinite(values[i])) {
            report_error(error_id::NON_FINITE_BOUND,
                         "Input %d (%s) must be finite, but element %d is %s", slot + 1,
                         INPUT_NAMES[slot], i + 1, describe_non_finite(values[i]));
        }
    }
}

// A range wider than the engine can refine would lay interval edges at
// infinity and hand objective1 points outside the box. The limit is printed
// in full: a rounded one could read as the very range that is refused.
void require_usable_ranges(const double* lower, const double* upper, int dimension) {
    for (int i = 0; i < dimension; ++i) {
        if (!(std::fabs(upper[i] - lower[i]) <= AXIS_MAX_RANGE)) {
            report_error(error_id::RANGE_OVERFLOW,
                         "The range of variable %d (input 2 minus input 1) is wider than %.17g; "
                         "the bounds must lie closer together",
                         i + 1, AXIS_MAX_RANGE);
        }
    }
}

double read_real_scalar(const mxArray* prhs[], int slot) {
    if (!is_real_numeric_scalar(prhs[slot])) {
        report_error(error_id::NOT_SCALAR, "Input %d (%s) must be a real numeric scalar",
                     slot + 1, INPUT_NAMES[slot]);
    }
    return mxGetScalar(prhs[slot]);
}

double read_count_scalar(const mxArray* prhs[], int slot) {
    const double value = read_real_scalar(prhs, slot);
    if (std::isnan(value)) {
        report_error(error_id::NAN_SCALAR, "Input %d (%s) must not be NaN", slot + 1,
                     INPUT_NAMES[slot]);
    }
    return value;
}

// Cycle counts beyond the 32-bit range (Inf included) mean "as many as
// possible", so they saturate; inside it they truncate toward zero.
int32_t saturate_to_int32(double value) {
    if (value >= INT32_ABOVE) return std::numeric_limits<int32_t>::max();
    if (value <= INT32_BELOW) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t read_seed(const mxArray* prhs[]) {
    const double value = read_count_scalar(prhs, IN_SEED);
    if (!(value > INT32_BELOW && value < INT32_ABOVE)) {
        report_error(error_id::SEED_RANGE,
                     "Input %d (%s) must lie between -2147483648 and 2147483647", IN_SEED + 1,
                     INPUT_NAMES[IN_SEED]);
    }
    return static_cast<int32_t>(value);
}

}  // namespace

void check_argument_counts(int nlhs, int nrhs) {
    if (nrhs != INPUT_COUNT) report_error(error_id::INPUT_COUNT, "Seven inputs required");
    if (nlhs > OUTPUT_COUNT) report_error(error_id::OUTPUT_COUNT, "Too many output arguments");
}

void read_gateway_inputs(const mxArray* prhs[], GatewayInputs* inputs) {
    require_real_double_array(prhs, IN_LOWER);
    const mxArray* lower = prhs[IN_LOWER];
    if (mxGetNumberOfElements(lower) == 0) {
        report_error(error_id::EMPTY_BOUNDS, "Input 1 (%s) must not be empty",
                     INPUT_NAMES[IN_LOWER]);
    }
    inputs->rows = mxGetM(lower);
    inputs->columns = mxGetN(lower);
    const std::size_t variables = inputs->rows > 1 ? inputs->rows : inputs->columns;
    if (variables > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        report_error(error_id::TOO_MANY_VARIABLES, "Input 1 (%s) holds more variables than %d",
                     INPUT_NAMES[IN_LOWER], std::numeric_limits<int>::max());
    }
    const int n = static_cast<int>(variables);
    inputs->dimension = n;
    inputs->lower = mxGetPr(lower);
    require_finite_bounds(inputs->lower, IN_LOWER, n);

    require_real_double_array(prhs, IN_UPPER);
    require_values_for_each_variable(prhs, IN_UPPER, n);
    inputs->upper = mxGetPr(prhs[IN_UPPER]);
    require_finite_bounds(inputs->upper, IN_UPPER, n);
    require_usable_ranges(inputs->lower, inputs->upper, n);

    require_real_double_array(prhs, IN_RESOLUTION);
    require_values_for_each_variable(prhs, IN_RESOLUTION, n);
    inputs->resolution = mxGetPr(prhs[IN_RESOLUTION]);

    inputs->refinement_limit = saturate_to_int32(read_count_scalar(prhs, IN_REFINEMENT_CYCLES));
    inputs->subdomain_limit = saturate_to_int32(read_count_scalar(prhs, IN_SUBDOMAIN_CYCLES));
    // Without refinement cycles no subdomain cycle evaluates anything, and the
    // result (cost 0 at the zero point) is the same for any number of them;
    // one is run, so that a huge count cannot hold the session for hours
    // with no evaluation at which an interrupt could be taken.
    if (inputs->refinement_limit <= 0 && inputs->subdomain_limit > 1) inputs->subdomain_limit = 1;
    inputs->seed = read_seed(prhs);
    inputs->target_cost = read_real_scalar(prhs, IN_TARGET);
}
