// tarvomin's rotation-invariant phase: the evolution strategy of cmaes/,
// asked and told a generation at a time. The strategy's whole state travels
// as a column of doubles, which the checkpoint keeps as it is. 'ask' and
// 'tell' hand one generation across the host; 'run', which tarvomin.m uses,
// asks, evaluates and tells generation after generation here, each batch
// through the cost bridge as the batch form evaluates it (evaluate_rows:
// one call of a vectorised fun, or one point at a time with the time limit
// before each), since a generation handed through m-code costs more than a
// cheap cost. tarvomin.m asks for it with the first input 'cmaes':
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
//   [state, x, fval, made, code, generations] = tarvomin_mex('cmaes', 'run', state, fun,
//       lb, ub, x, fval, cap, target, max_time, vectorized, return_after
//       [, progress, report_every])
//       generations for the moving variables (lb < ub; the others stay at
//       lb), evaluated through fun, from the best point x and cost fval so
//       far, which come back lowered (NaN never wins, -Inf always does);
//       made the evaluations, at most cap; code 1 when a cost reached
//       target, 2 when max_time seconds passed, 3 when cap was spent (a
//       generation cut short is never told), 4 when return_after seconds
//       passed, for the caller's checkpoint (0 hands it back after every
//       generation, for the caller's output functions); generations those
//       evaluated, the last one also when it was cut short. With progress
//       a function handle, it is called as
//       stop = progress(funccount, x, fval, generations)  after every
//       generation told and, with a fun of one point (not vectorized),
//       every report_every evaluations within a generation, with this
//       call's evaluations, the best so far and the generations evaluated;
//       true ends the call at once (code 5; a generation cut short is not
//       told).
//
// A state that is not one this code wrote (a damaged checkpoint) is refused
// with tarvomin:badCheckpoint. The actions' dispatch, the checks they share
// and the run form's loop, its watch among them, are the surrogate form's
// too (tarvomin_phase_forms.h).
#ifndef TARVOMEX_GATEWAY_TARVOMIN_CMAES_H
#define TARVOMEX_GATEWAY_TARVOMIN_CMAES_H

#include "host_api.h"

// The first input is the text 'cmaes': a call of the CMA-ES form.
bool is_cmaes_call(int nrhs, const mxArray* prhs[]);

void run_cmaes_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#endif
