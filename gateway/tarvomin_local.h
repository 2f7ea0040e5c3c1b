// tarvomin's local finish with a bounded, derivative-free local method of
// NLopt, run inside the MEX from the global search's best point, with fun
// called through the same cost bridge as the global search. tarvomin.m asks
// for it with the first input 'local':
//
//   available = tarvomin_mex('local')
//       true when this build has NLopt, false otherwise.
//   [fval, x, funccount, code, message] = tarvomin_mex('local', fun, lb, ub,
//       x0, f0, method, step, max_evaluations, tolerance, target, max_time,
//       progress, report_every)
//       fun a function handle; lb, ub the box (lb's shape is every point's);
//       x0 a point in the box and f0 its cost (NaN or Inf too); method
//       'bobyqa', 'sbplx' or 'cobyla'; step the first step of each variable
//       (NLopt's initial step, at most half the variable's range, at least
//       the smallest positive double); max_evaluations
//       the evaluations it may make, at least 1; tolerance the step of each
//       variable below which it stops (NLopt's xtol_abs, 0 for none); target
//       the cost at which it stops (-Inf for none); max_time seconds (Inf
//       for no limit); progress [] or a function handle called as
//       stop = progress(funccount, x, fval, 0) every report_every evaluations
//       with the run's evaluations and its best so far (true stops the run:
//       code NLOPT_FORCED_STOP, -5).
//       fval and x are the lowest cost evaluated and its point, or f0 and x0
//       when none is lower (NaN is lower than nothing, and anything but NaN
//       is lower than a NaN f0); funccount its evaluations; code NLopt's
//       result (nlopt_result); message a sentence saying why it stopped.
//
// Variables with lb == ub stay at their value and are not given to NLopt.
// Costs that are NaN or +Inf reach NLopt as a cost above every finite one
// seen (the largest double before any), and become the result only over a
// NaN or +Inf f0. -Inf is the lowest cost: it is the result and ends the run
// at once, as the objective limit does (code 2). An error or an interrupt inside fun
// never unwinds through NLopt: the objective callback keeps it, stops NLopt,
// and it is raised again once NLopt's state is released. Without NLopt the
// full call raises tarvomin:hybridUnavailable before any evaluation.
#ifndef TARVOMEX_GATEWAY_TARVOMIN_LOCAL_H
#define TARVOMEX_GATEWAY_TARVOMIN_LOCAL_H

#include "host_api.h"

// The first input is the text 'local': a call of the local form.
bool is_local_call(int nrhs, const mxArray* prhs[]);

void run_local_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#endif
