// The seven inputs of tarvomex, checked and converted for the engine.
#ifndef TARVOMEX_GATEWAY_TARVOMEX_INPUTS_H
#define TARVOMEX_GATEWAY_TARVOMEX_INPUTS_H

#include <cstddef>
#include <cstdint>

#include "host_api.h"

enum InputSlot {
    IN_LOWER,
    IN_UPPER,
    IN_RESOLUTION,
    IN_REFINEMENT_CYCLES,
    IN_SUBDOMAIN_CYCLES,
    IN_SEED,
    IN_TARGET,
    INPUT_COUNT
};

enum OutputSlot { OUT_COST, OUT_POINT, OUT_EVALUATIONS, OUTPUT_COUNT };

struct GatewayInputs {
    const double* lower;
    const double* upper;
    const double* resolution;
    std::size_t rows;     // shape of input 1, and so of result 2
    std::size_t columns;
    int dimension;
    int32_t refinement_limit;
    int32_t subdomain_limit;
    int32_t seed;
    double target_cost;
};

// Rejects wrong input or output counts through the host's error call.
void check_argument_counts(int nlhs, int nrhs);

// Checks every input and fills `inputs`; any failure goes through the host's
// error call, before anything has been created.
void read_gateway_inputs(const mxArray* prhs[], GatewayInputs* inputs);

#endif
