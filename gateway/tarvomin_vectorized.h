// tarvomin's starts in step with a vectorised fun: every start's search is
// advanced one batch at a time, and each step makes one call of fun with
// the points of every start still running, one point per row.
//
//   [fval, X, funccount, iterations, reason] = tarvomin_mex('vectorized',
//       fun, lb, ub, resolution, refinement_cycles, subdomain_cycles, seeds,
//       target, max_time, progress, progress_each_cycle, display_lines,
//       max_evaluations)
//
// The inputs after the first are those of the search's own call form, with
// one seed per start; each result holds one value per start (X one column
// per start). Every start is the search it would be alone, with its own
// cycle hook (its progress calls come at the end of each of its subdomain
// cycles), its own evaluation limit and its own record of the lowest cost;
// the time limit is checked after every call of fun.
#ifndef TARVOMEX_GATEWAY_TARVOMIN_VECTORIZED_H
#define TARVOMEX_GATEWAY_TARVOMIN_VECTORIZED_H

#include "host_api.h"

bool is_vectorized_call(int nrhs, const mxArray* prhs[]);
void run_vectorized_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#endif
