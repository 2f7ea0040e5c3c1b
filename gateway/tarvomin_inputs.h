// The inputs of tarvomin's private MEX, as tarvomin.m passes them once it
// has read and checked the options. They are checked again here, since
// nothing stops a caller from reaching the MEX directly.
#ifndef TARVOMEX_GATEWAY_TARVOMIN_INPUTS_H
#define TARVOMEX_GATEWAY_TARVOMIN_INPUTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cost_bridge.h"
#include "host_api.h"

enum TarvominInputSlot {
    TIN_FUN,
    TIN_LOWER,
    TIN_UPPER,
    TIN_RESOLUTION,
    TIN_REFINEMENT_CYCLES,
    TIN_SUBDOMAIN_CYCLES,
    TIN_SEED,
    TIN_TARGET,
    TIN_MAX_TIME,
    TIN_PROGRESS,
    TIN_PROGRESS_EACH_CYCLE,
    TIN_DISPLAY_LINES,
    TIN_MAX_EVALUATIONS,
    TARVOMIN_INPUT_COUNT
};

enum TarvominOutputSlot {
    TOUT_FVAL,
    TOUT_X,
    TOUT_FUNC_COUNT,
    TOUT_ITERATIONS,
    TOUT_STOP_REASON,
    TARVOMIN_OUTPUT_COUNT
};

struct TarvominInputs {
    const mxArray* fun;       // a function handle
    const mxArray* lower;     // its shape is the shape of every point
    const double* lower_values;
    const double* upper_values;
    const double* resolution;
    int dimension;
    int32_t refinement_limit;
    int32_t subdomain_limit;
    int32_t seed;             // the first start's
    const double* seeds;      // one per start, whole numbers in the int32 range
    int start_count;          // 1 unless the starts run in step
    double target_cost;
    double max_time;          // seconds, may be Inf
    const mxArray* progress;  // a function handle, or null for none
    bool progress_each_cycle; // output functions want every cycle
    bool display_lines;       // the progress function prints lines
    double max_evaluations;   // the search ends at this many, may be Inf
};

// Whether the call is the private MEX's form of that name (its first input).
bool is_call_form(int nrhs, const mxArray* prhs[], const char* name);

// A form's one-input call answers whether this build has what it needs
// (NLopt) as a logical.
void answer_availability(int nlhs, mxArray* plhs[], bool available);

// With seed_per_start the seed input may hold several seeds, one per start.
void read_tarvomin_inputs(int nlhs, int nrhs, const mxArray* prhs[], TarvominInputs* inputs,
                          bool seed_per_start = false);

// What the finishes' private forms (NLopt's 'local') begin
// with: fun, lb, ub and the start point in inputs 2 to 5, after the form's
// name.
struct FinishStart {
    const mxArray* fun;
    const mxArray* lower;  // its shape is every point's
    int dimension;
    const double* lower_values;
    const double* upper_values;
    const double* start;
};

struct FinishForm {
    const char* name;  // as the refusals name it: "local", "cmaes"
    int input_count;
    int output_count;
    const char* const* slot_names;
};

// The counts of inputs and results, then fun, lb, ub and the start by their
// kinds and sizes; whether the start lies in the box is each form's check,
// in its own order.
void read_finish_start(const FinishForm& form, int nlhs, int nrhs, const mxArray* prhs[],
                       FinishStart* start);

// A variable's bounds the search and the finishes can work in: finite,
// lb <= ub, and a range whose arithmetic cannot overflow.
bool is_usable_range(double lower, double upper);

// Variable i of a finish form's head: its bounds usable and the start
// inside them, else the refusal names ub or the start.
void require_variable_in_box(const char* const* slot_names, const FinishStart& start, int i);

// The variables a finish moves: those with lb < ub, in order.
std::vector<int> free_variables(const FinishStart& start);

// Checks shared by the private MEX's call forms (this one and the local
// finish's): a refusal names the input by its place and by the form's own
// name for it, slot_names[slot].
[[noreturn]] void reject_private_input(const char* const* slot_names, int slot,
                                       const char* expected);
// One value per variable, real doubles.
const double* read_private_values(const char* const* slot_names, const mxArray* prhs[], int slot,
                                  std::size_t count);

// The caller's fun as the bridge's target: called through feval, a real
// numeric scalar result.
CostTarget fun_target(const mxArray* fun);

#endif
