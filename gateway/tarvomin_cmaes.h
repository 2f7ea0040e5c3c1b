// tarvomin's rotation-invariant phase: pagmo's CMA-ES, restarted with a
// doubled population while budget is left, inside the MEX, with fun called
// through the same cost bridge as the global search. tarvomin.m asks for it
// with the first input 'cmaes':
//
//   available = tarvomin_mex('cmaes')
//       true when this build has pagmo, false otherwise.
//   [fval, x, funccount, code, message] = tarvomin_mex('cmaes', fun, lb, ub,
//       x0, f0, step, max_evaluations, tolerance, target, max_time, seed)
//       fun a function handle; lb, ub the box (lb's shape is every point's);
//       x0 a point in the box and f0 its cost (finite), where the first run
//       starts; step its first step size as a fraction of each variable's
//       range (0 to 1); max_evaluations the evaluations it may make, at
//       least 1: it never makes more; tolerance the spread of costs and of
//       points at which a run ends and the next starts; target the cost at
//       which it stops (-Inf for none); max_time seconds (Inf for none);
//       seed a whole number from 0 to 2^31 - 1: the same inputs and seed give
//       the same points.
//       fval and x are the lowest finite cost evaluated and its point, or f0
//       and x0 when none is lower; funccount its evaluations; code as
//       NLopt's results: 2 the target was reached, 5 the budget was spent,
//       6 the time limit passed; message a sentence saying why it stopped.
//
// Each later run starts at a uniform point of the box's inner 80% with a
// step of a fifth of the range and twice the population of the one before.
// Variables with lb == ub stay at their value. Costs that are NaN or
// infinite reach CMA-ES as a cost above every finite one seen. An error or
// an interrupt inside fun unwinds through pagmo's frames as the C++
// exception it is, and is raised once everything is released; every cost
// call runs on the caller's thread. Without pagmo the full call raises
// tarvomin:defaultUnavailable before any evaluation.
#ifndef TARVOMEX_GATEWAY_TARVOMIN_CMAES_H
#define TARVOMEX_GATEWAY_TARVOMIN_CMAES_H

#include "host_api.h"

// The first input is the text 'cmaes': a call of the CMA-ES form.
bool is_cmaes_call(int nrhs, const mxArray* prhs[]);

void run_cmaes_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#endif
