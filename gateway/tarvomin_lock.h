// The lock beside a checkpoint file, which keeps a second process (a job
// array given one CheckpointFile by mistake) from writing it too:
//
//   tarvomin_mex('lock', lock_file, checkpoint_file)
//
// takes the lock, or confirms that this process still holds it. The lock
// file is made with an atomic exclusive create and holds "<host> <pid>".
// A lock of another process is refused (tarvomin:checkpointInUse, naming
// checkpoint_file, that host and pid, and the lock file), unless its
// process is gone from this host: then it is taken over. A lock file that
// cannot be made is tarvomin:checkpointUnwritable.
//
//   tarvomin_mex('unlock', lock_file)
//
// removes lock_file when this process holds it; any other is left alone.
#ifndef TARVOMEX_GATEWAY_TARVOMIN_LOCK_H
#define TARVOMEX_GATEWAY_TARVOMIN_LOCK_H

#include "host_api.h"

bool is_lock_call(int nrhs, const mxArray* prhs[]);
void run_lock_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

bool is_unlock_call(int nrhs, const mxArray* prhs[]);
void run_unlock_call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#endif
