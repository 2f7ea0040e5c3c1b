#!/usr/bin/env bash
# The cluster batches example under a real scheduler (the one-node cluster
# of slurm_cluster.sh): tarvomin's default scheme with a vectorised cost
# that sends each batch to Slurm as one job array (examples/slurm_batches)
# gives the result of the same call in one Octave process, bit for bit;
# a cost that fails in its tasks makes the call fail, naming the task.
#   run_slurm_batches_test.sh MEX_DIR [OCTAVE_CLI]
set -euo pipefail

mex_dir="$(cd "${1:?usage: run_slurm_batches_test.sh MEX_DIR [OCTAVE_CLI]}" && pwd)"
octave="${2:-octave-cli}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
example="$root/examples/slurm_batches"
source "$here/slurm_cluster.sh"

start_cluster
mkdir -p "$work/batches"
example_files="$(ls -A "$example")"
# The tasks find the failing cost of this folder by TARVOMEX_LOAD; the
# jobs carry the cluster's mark, so that none outlives the test.
(cd "$work" && env "$cluster_mark" SLURM_BATCHES_FOLDER="$work/batches" \
  TARVOMEX_LOAD="addpath('$here');" timeout 400 "$octave" --no-gui --norc --quiet --no-history \
  --eval "addpath('$mex_dir'); addpath('$here'); slurm_test_batches('$example', '$work/batches')") ||
  fail "the batches on the cluster did not give the result of the call in one process"
[ "$(ls -A "$example")" = "$example_files" ] || fail "the tasks left files in $example: $(ls -A "$example")"
