#!/usr/bin/env bash
# The cluster example under a real scheduler: a one-node Slurm cluster of
# its own on this machine (munged, slurmctld and slurmd, started here as
# root with a private key, configuration, ports and folders in one
# temporary folder, no cgroups and no accounting), the job array of
# examples/multistart submitted with sbatch, one of its tasks requeued
# while it runs, and the gathered result compared bit for bit with the
# same Starts call of tarvomin in one Octave process. The requeued task
# must have seen SLURM_RESTART_COUNT >= 1.
#   run_slurm_test.sh MEX_DIR [OCTAVE_CLI]
# Every daemon, job and file is gone when the script ends, however it ends.
# Slurm that cannot start is a failure with the daemons' logs, never a
# skip; only a run without root outside CI (CI unset) is skipped, with
# exit code 77.
set -euo pipefail

mex_dir="$(cd "${1:?usage: run_slurm_test.sh MEX_DIR [OCTAVE_CLI]}" && pwd)"
octave="${2:-octave-cli}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
example="$root/examples/multistart"
seeds=16            # tasks 1 to 16, as in the example
held_seed=6         # the task that is requeued while it runs
source "$here/slurm_cluster.sh"

submit_array() {
  local load="addpath('$mex_dir'); addpath('$here'); slurm_test_hold('$work/held', $held_seed)"
  job="$(cd "$example" && MULTISTART_RESULTS="$work/results" TARVOMEX_LOAD="$load" \
    env "$cluster_mark" sbatch --parsable --array=1-"$seeds" --open-mode=append --output="$work/tasks/task_%a.out" \
    multistart_job.sh)" || fail "sbatch did not take the job array"
  job="${job%%;*}"
  echo "slurm test: job array $job submitted, tasks 1-$seeds"
}

requeue_held_task() {
  local task="${job}_${held_seed}" state
  wait_while_alive "slurmctld slurmd" 60 test -e "$work/held/held_$held_seed" || fail "task $task never started: $(job_field JobState "$task")"
  state="$(job_field JobState "$task")"
  [ "$state" = RUNNING ] || fail "task $task is $state, not RUNNING, while it waits to be requeued"
  scontrol requeue "$task" || fail "scontrol requeue $task failed"
  echo "slurm test: task $task requeued while it ran"
  wait_while_alive "slurmctld slurmd" 30 task_requeued "$task" || fail "task $task did not go back to the queue: $(job_field JobState "$task")"
  if job_field Reason "$task" | grep -q Held || job_field JobState "$task" | grep -q HOLD; then
    scontrol release "$task" || fail "scontrol release $task failed"
    echo "slurm test: task $task released"
  fi
}

task_requeued() {
  job_field JobState "$1" | grep -qE '^(PENDING|REQUEUE_HOLD|REQUEUED)$'
}

wait_for_array() {
  wait_while_alive "slurmctld slurmd" 180 array_ended || fail "the job array did not end within 3 minutes: $(job_field JobState | sort | uniq -c)"
  if job_field JobState | grep -qvx COMPLETED || job_field ExitCode | grep -qvx 0:0; then
    scontrol show job -o "$job" | grep -o "ArrayTaskId=[^ ]*\|JobState=[^ ]*\|ExitCode=[^ ]*" | paste - - - >&2
    cat "$work"/tasks/* >&2
    fail "not every task of the job array completed"
  fi
  echo "slurm test: all $seeds tasks completed"
}

# The requeued task's log (appended to, not overwritten) holds a line for
# each run: the run that was stopped saw no restart, the run that ended
# saw SLURM_RESTART_COUNT >= 1.
check_restart_count() {
  local log="$work/tasks/task_$held_seed.out" restarts
  restarts="$(sed -n 's/.*, restart \([0-9]*\),.*/\1/p' "$log" | tr '\n' ' ')"
  if ! [[ "$restarts" =~ ^0\ ([0-9]+\ )*[1-9][0-9]*\ $ ]]; then
    cat "$log" >&2
    fail "task $held_seed ran with the restart counts '$restarts': not 0 and then at least 1"
  fi
  echo "slurm test: task $held_seed ran with the restart counts $restarts"
}

compare_with_starts() {
  timeout 120 "$octave" --no-gui --norc --quiet --no-history --eval \
    "addpath('$mex_dir'); addpath('$here'); slurm_test_compare('$example', '$work/results', 1:$seeds)" ||
    fail "the gathered tasks differ from the call with Starts"
}

mkdir -p "$work/results" "$work/tasks" "$work/held"
start_cluster
example_files="$(ls -A "$example")"
submit_array
requeue_held_task
wait_for_array
check_restart_count
compare_with_starts
[ "$(ls -A "$example")" = "$example_files" ] || fail "the tasks left files in $example: $(ls -A "$example")"
