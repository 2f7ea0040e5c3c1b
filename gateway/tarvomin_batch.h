// tarvomin's batch of points: the default scheme's batch phases (a CMA-ES
// generation, a grid of the pass over the variables) are evaluated here,
// through the same cost bridge and with the same checks of what fun returns
// as the search, so that a batch costs what the search's evaluations cost.
// tarvomin.m asks for it with the first input 'batch':
//
//   [costs, stop] = tarvomin_mex('batch', fun, lb, points, target, max_time,
//       vectorized)
//       fun a function handle; lb's shape is every point's; points one point
//       per row, as many columns as lb has values; target the cost at which
//       the batch stops (-Inf for none); max_time the seconds left (Inf for
//       none), checked before every evaluation after the first; vectorized
//       true to hand fun all the rows in one call.
//       costs one per point evaluated, which are the first ones; stop 0 when
//       all were, 1 when a cost at or below target ended the batch, 2 when
//       the time limit did.
#ifndef TARVOMEX_GATEWAY_TARVOMIN_BATCH_H
#define TARVOMEX_GATEWAY_TARVOMIN_BATCH_H

#include "host_api.h"

bool is_batch_call(int nrhs, const mxArray* prhs[]);
void run_batch_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#endif
