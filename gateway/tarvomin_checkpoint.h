// tarvomin's checkpoints, the MEX's part: a search that hands its state to
// tarvomin.m at cycle boundaries and can go on from such a state, and the
// step that puts a written checkpoint file in place.
//
//   [fval, x, funccount, iterations, reason, bytes, counts, record_point] =
//       tarvomin_mex('resumable', <the search's 13 inputs>, interval,
//                    first_due, writer, bytes, counts, record_point)
//
// The search inputs are those of the search's own call form. The state of
// the latest cycle boundary comes back in the last three results: the
// engine's bytes (one byte value per double), counts = [evaluations,
// cycles, has_record, record_cost] at that boundary and the point of the
// record of the lowest cost. All three are empty when the search passed no
// boundary. Given the same three as inputs (not empty), the search goes on
// from that boundary instead of starting. writer (a function handle or [])
// is called as writer(bytes, counts, record_point, x, fval) at a boundary
// once first_due seconds have passed since the call began, and then every
// interval seconds; x and fval are the best so far. An error in it ends
// the search as an error in fun does.
//
//   tarvomin_mex('commit', part, file)
//
// Flushes the file part to disk, renames it over file and flushes the
// folder, so that file is always either the old checkpoint or the new
// one; a failure (tarvomin:checkpointUnwritable) names file and the
// system's reason.
#ifndef TARVOMEX_GATEWAY_TARVOMIN_CHECKPOINT_H
#define TARVOMEX_GATEWAY_TARVOMIN_CHECKPOINT_H

#include <string>

#include "host_api.h"

bool is_resumable_call(int nrhs, const mxArray* prhs[]);
void run_resumable_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

bool is_commit_call(int nrhs, const mxArray* prhs[]);
void run_commit_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// A char row checked by the caller; a zero character ends it, and the file
// it names then does not exist.
std::string text_of(const mxArray* array);
// Why the last system call failed, in the system's words.
std::string system_reason(int code);

#endif
