#!/usr/bin/env bash
# One seed of the multi-start example per task of a cluster job array.
#
#   cd examples/multistart && sbatch --array=1-16 multistart_job.sh
#
# Every search is independent, so each task runs one seed (its task id):
# multistart_task.m runs tarvomin with the problem and options of
# multistart_problem.m and 'Seed', seed, and writes one line to
# results/seed_<seed>.txt: the seed, the cost, the evaluation count, the
# exit flag and the point, at full precision. Once all tasks have ended,
# the best of them is, in Octave or MATLAB in this folder,
#
#   [x, fval, starts] = multistart_gather('results', 1:16)
#
# the same x, fval and output.starts as one call of tarvomin with
# 'Starts', 16 (example_multistart.m shows it).
#
# A task runs the same way by hand:  SLURM_ARRAY_TASK_ID=7 bash multistart_job.sh
# Other schedulers only need another name for the task id (PBS_ARRAY_INDEX,
# SGE_TASK_ID, LSB_JOBINDEX). MATLAB users replace the octave-cli line with
#   matlab -batch "addpath('/path/to/folder'); multistart_task($seed, '$results');"
# with the folder that holds tarvomin.m.
#
# TARVOMEX_LOAD is the Octave command that makes tarvomin available
# (default: pkg load tarvomex; for a build tree: addpath('/path/to/folder'));
# MULTISTART_RESULTS is the results folder (default: results/ here).
#
# Requeue and preemption. The line #SBATCH --requeue below lets the
# scheduler put a task that it stops before its end back into the queue:
# a task preempted by a job of higher priority (on a partition or QOS with
# PreemptMode=REQUEUE), a task whose node failed, or one that an
# administrator requeued (scontrol requeue <job>_<task>, then scontrol
# release <job>_<task> if it was requeued held). The task then runs again
# from the start, after a delay that the cluster sets (two minutes by
# default), with SLURM_RESTART_COUNT holding the number of restarts, which
# the task prints to its log (sbatch --open-mode=append keeps the lines of
# the earlier runs too). A seed's search is the same search every time, so
# the restarted task writes the same result: a requeue loses the time that
# the stopped run had spent, never the result. A stopped run leaves nothing
# that multistart_gather.m would read (multistart_task.m writes under
# another name and renames the file once it is complete), and Octave,
# stopped with SIGTERM, does not save its workspace into this folder.
# Where preemption cancels instead (PreemptMode=CANCEL), submit the lost
# tasks again (sbatch --array=<their ids> multistart_job.sh):
# multistart_gather(folder, seeds) names the seeds that have no result.
# The tests run this job array under a one-node Slurm cluster of their own,
# with one task requeued while it runs (tests/slurm/run_slurm_test.sh).
#SBATCH --job-name=tarvomex-multistart
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --time=00:10:00
#SBATCH --requeue
set -euo pipefail

seed="${SLURM_ARRAY_TASK_ID:?run this as a job array task, or set SLURM_ARRAY_TASK_ID}"
# The scheduler runs a copy of this script; the example's folder is the
# one the job was submitted from.
here="${SLURM_SUBMIT_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}"
results="${MULTISTART_RESULTS:-$here/results}"
load="${TARVOMEX_LOAD:-pkg load tarvomex}"
mkdir -p "$results"
cd "$here"
# The log says which run of the task this is.
echo "multistart task $seed: job ${SLURM_JOB_ID:-none}, restart ${SLURM_RESTART_COUNT:-0}, on $(hostname)"

# Stopped by the scheduler, Octave would save its workspace into this folder.
octave-cli --no-gui --norc --quiet --no-history \
  --eval "sigterm_dumps_octave_core(false); $load; multistart_task($seed, '$results');"
