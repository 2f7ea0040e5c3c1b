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

#include <vector>

#include "cost_bridge.h"
#include "host_api.h"

// Why a batch ended before its last point, as the batch form reports it.
enum BatchStop { EVALUATED_ALL = 0, REACHED_TARGET = 1, PASSED_TIME_LIMIT = 2 };

// The costs of `count` points of `dimension` values each (point k at
// points + k * dimension) through the bridge, which the caller has set up:
// one call of a vectorised fun for all of them, or one point at a time, the
// deadline checked before each after the first and the batch ended after a
// cost at or below target. *costs gets one cost per point evaluated, the
// first ones; the CMA-ES run form evaluates its generations with it too.
BatchStop evaluate_rows(const double* points, int count, int dimension, double target,
                        BridgeClock::time_point deadline, bool vectorized, std::vector<double>* costs);

// The deadline max_time seconds (Inf for none) from now.
BridgeClock::time_point deadline_after(double max_time);

bool is_batch_call(int nrhs, const mxArray* prhs[]);
void run_batch_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#endif
