// tarvomin's rotation-invariant phase: the evolution strategy of cmaes/,
// handed to tarvomin.m one generation at a time. The MEX never calls fun
// here: tarvomin.m asks for a generation's points, evaluates them as it
// evaluates every batch (one call of a vectorised fun, or one point at a
// time with the time limit after each) and tells their costs back. The
// strategy's whole state travels as a column of doubles, which the
// checkpoint keeps as it is. tarvomin.m asks for it with the first input
// 'cmaes':
//
//   available = tarvomin_mex('cmaes')
//       true: every build has it.
//   state = tarvomin_mex('cmaes', 'start', lower, upper, start, first_step,
//       restart_step, tolerance, seed, diagonal, small_share)
//       lower, upper and start the moving variables' box and the first
//       run's mean (lower < upper, start inside); first_step and
//       restart_step the first run's and the large-population runs' step,
//       fractions of each range above 0, at most 1; tolerance the spread of
//       costs at which a run ends and the next begins; seed a whole number
//       from 0 to 2^53; diagonal true for a diagonal covariance (linear time
//       and memory in the variables); small_share how much the
//       small-population restarts may spend, as a share of what the large
//       ones spent (1: as many, 0: none).
//   [state, points] = tarvomin_mex('cmaes', 'ask', state)
//       the next generation, one point per row.
//   [state, report] = tarvomin_mex('cmaes', 'tell', state, costs)
//       costs one per row of the points of the latest ask; report is
//       [runs, population, step, stop reason]: the runs begun so far, the
//       next generation's size, the run's step as a fraction of the ranges
//       and why the latest run ended (0 while it runs).
//
// A state that is not one this code wrote (a damaged checkpoint) is refused
// with tarvomin:badCheckpoint.
#ifndef TARVOMEX_GATEWAY_TARVOMIN_CMAES_H
#define TARVOMEX_GATEWAY_TARVOMIN_CMAES_H

#include "host_api.h"

// The first input is the text 'cmaes': a call of the CMA-ES form.
bool is_cmaes_call(int nrhs, const mxArray* prhs[]);

void run_cmaes_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#endif
