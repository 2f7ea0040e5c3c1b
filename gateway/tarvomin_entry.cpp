// tarvomin's private MEX: the search of tarvomex with the caller's function
// handle as the cost, called through feval with points of the bounds' shape,
// a hook at the end of each subdomain cycle for progress and output
// functions, and the time limit checked after every evaluation. Its result
// is the lowest cost evaluated: NaN only when fun gave nothing else. tarvomin.m reads the options and calls it:
//
//   [fval, x, funccount, iterations, reason] = tarvomin_mex(fun, lb, ub,
//       resolution, refinement_cycles, subdomain_cycles, seed, target,
//       max_time, progress, progress_each_cycle, display_lines,
//       max_evaluations)
//
// With the first input 'local' it runs the local finish of NLopt instead
// (tarvomin_local.h); with 'cmaes', the ask and tell of the CMA-ES
// phase (tarvomin_cmaes.h); with 'surrogate', those of the radial-basis
// surrogate (tarvomin_surrogate.h); with 'batch', the evaluation of a batch of
// points (tarvomin_batch.h); with 'vectorized', starts in step with a vectorised
// fun (tarvomin_vectorized.h); with 'resumable' and 'commit', a search
// that checkpoints and the step that puts a checkpoint file in place
// (tarvomin_checkpoint.h); with 'lock' and 'unlock', the checkpoint's lock
// (tarvomin_lock.h).
#include "bridged_search.h"
#include "cost_bridge.h"
#include "error_ids.h"
#include "host_api.h"
#include "search.h"
#include "tarvomin_batch.h"
#include "tarvomin_checkpoint.h"
#include "tarvomin_lock.h"
#include "tarvomin_cmaes.h"
#include "tarvomin_inputs.h"
#include "tarvomin_local.h"
#include "tarvomin_progress.h"
#include "tarvomin_surrogate.h"
#include "tarvomin_vectorized.h"

namespace {

SearchSettings settings_of(const TarvominInputs& inputs, ProgressState* progress) {
    return {inputs.dimension,        inputs.lower_values,     inputs.upper_values,
            inputs.resolution,       inputs.refinement_limit, inputs.subdomain_limit,
            inputs.seed,             inputs.target_cost,      progress_at_cycle_end,
            progress};
}

void fill_results(int nlhs, mxArray* plhs[], const TarvominInputs& inputs, const CallBest& best,
                  const ProgressState& progress) {
    plhs[TOUT_FVAL] = mxCreateDoubleScalar(best.cost);
    if (nlhs > TOUT_X) plhs[TOUT_X] = create_point_array(inputs, best.point);
    if (nlhs > TOUT_FUNC_COUNT) {
        plhs[TOUT_FUNC_COUNT] = mxCreateDoubleScalar(static_cast<double>(bridge_state.evaluation_count));
    }
    if (nlhs > TOUT_ITERATIONS) plhs[TOUT_ITERATIONS] = mxCreateDoubleScalar(progress.cycles_completed);
    if (nlhs > TOUT_STOP_REASON) plhs[TOUT_STOP_REASON] = mxCreateDoubleScalar(progress.reason);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    // A checkpoint is put in place from inside a search, by its writer.
    if (is_commit_call(nrhs, prhs)) {
        run_commit_call(nlhs, plhs, nrhs, prhs);
        return;
    }
    // So is its lock confirmed, and released as a call unwinds.
    if (is_lock_call(nrhs, prhs)) {
        run_lock_call(nlhs, plhs, nrhs, prhs);
        return;
    }
    if (is_unlock_call(nrhs, prhs)) {
        run_unlock_call(nlhs, plhs, nrhs, prhs);
        return;
    }
    reject_nested_call(tarvomin_error_id::NESTED_CALL,
                       "cannot start a search from inside the cost function or an output "
                       "function of another search: one search runs at a time");
    if (is_local_call(nrhs, prhs)) {
        run_local_call(nlhs, plhs, nrhs, prhs);
        return;
    }
    if (is_batch_call(nrhs, prhs)) {
        run_batch_call(nlhs, plhs, nrhs, prhs);
        return;
    }
    if (is_cmaes_call(nrhs, prhs)) {
        run_cmaes_call(nlhs, plhs, nrhs, prhs);
        return;
    }
    if (is_surrogate_call(nrhs, prhs)) {
        run_surrogate_call(nlhs, plhs, nrhs, prhs);
        return;
    }
    if (is_vectorized_call(nrhs, prhs)) {
        run_vectorized_call(nlhs, plhs, nrhs, prhs);
        return;
    }
    if (is_resumable_call(nrhs, prhs)) {
        run_resumable_call(nlhs, plhs, nrhs, prhs);
        return;
    }
    TarvominInputs inputs;
    read_tarvomin_inputs(nlhs, nrhs, prhs, &inputs);
    ProgressState progress = progress_start(inputs);
    const PointShape shape = {mxGetNumberOfDimensions(inputs.lower), mxGetDimensions(inputs.lower)};
    const bool done = run_bridged_search(
        settings_of(inputs, &progress), search_target(inputs, progress), shape,
        [&](const SearchContext& context, double) {
            progress_finish(&progress, context);
            fill_results(nlhs, plhs, inputs, call_best(context, progress), progress);
        });
    if (!done) raise_pending_error();
}
