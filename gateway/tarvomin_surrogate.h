// tarvomin's phase for expensive costs: the radial-basis surrogate of
// surrogate/, asked and told a batch at a time. Its whole state travels as a
// column of doubles, as the CMA-ES's does (tarvomin_cmaes.h), with the same
// actions; 'run' asks, evaluates and tells batch after batch here
// (tarvomin_phase_forms.h), each batch through the cost bridge as the batch
// form evaluates it: one call of a vectorised fun for the batch's k points,
// or one point at a time with the time limit before each. With the first
// input 'surrogate':
//
//   available = tarvomin_mex('surrogate')
//       true: every build has it.
//   state = tarvomin_mex('surrogate', 'start', lower, upper, budget,
//       candidates, seed)
//       lower and upper the whole box (finite, lower <= upper; a variable
//       with lower == upper stays there); budget the evaluations the phase
//       plans, from its initial design's 2 (moving variables + 1) points to
//       10000; candidates scored per batch, 0 for min(100 N, 1000); seed a
//       whole number from 0 to 2^53.
//   [state, points] = tarvomin_mex('surrogate', 'ask', state, k)
//       the next batch, k points (k from 1; the method hands at most 10000,
//       and none once it holds 10000 points), one point per row; a state
//       whose batch waits for its tell hands out that batch again.
//   [state, report] = tarvomin_mex('surrogate', 'tell', state, costs)
//       costs one per row of the points of the latest ask; report is
//       [evaluations, best cost, step]: the points told so far, the lowest
//       cost among them (NaN never wins, -Inf always does) and the
//       perturbations' step, a fraction of the ranges.
//   [state, x, fval, made, code, batches] = tarvomin_mex('surrogate',
//       'run', state, fun, lb, ub, x, fval, cap, target, max_time,
//       vectorized, return_after, k [, progress, report_every])
//       batches of k points (fewer when the cap leaves less room) for the
//       state's box, which lb and ub must be, evaluated through fun, from
//       the best point x and cost fval so far, which come back lowered; made
//       the evaluations, at most cap; code 1 when a cost reached target, 2
//       when max_time seconds passed, 3 when cap was spent or the method
//       holds all the points it may, 4 when return_after seconds passed, for
//       the caller's checkpoint (0 hands it back after every batch), 5 when
//       the progress function asked to stop; batches those evaluated, the
//       last one also when it was cut short. A batch cut short is never
//       told: it waits in the state, and the next ask or run hands it out
//       again. With progress a function handle, it is called as
//       stop = progress(funccount, x, fval, batches)  after every batch
//       told and, with a fun of one point (not vectorized), every
//       report_every evaluations within a batch, as the CMA-ES's run form
//       calls it.
//
// A state that is not one this code wrote (a damaged checkpoint) is refused
// with tarvomin:badCheckpoint; settings that are not usable with
// tarvomin:privateInputs.
#ifndef TARVOMEX_GATEWAY_TARVOMIN_SURROGATE_H
#define TARVOMEX_GATEWAY_TARVOMIN_SURROGATE_H

#include "host_api.h"

// The first input is the text 'surrogate': a call of the surrogate form.
bool is_surrogate_call(int nrhs, const mxArray* prhs[]);

void run_surrogate_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#endif
