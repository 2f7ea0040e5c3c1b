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
# Requeued and preempted tasks. With --requeue (below), a task that the
# scheduler stops before its end (preemption on a partition with
# PreemptMode=REQUEUE, a failed node, scontrol requeue) goes back into the
# queue and later runs again from the start, with SLURM_RESTART_COUNT set
# to the number of restarts (the task prints it to its log; add
# --open-mode=append to sbatch to keep the lines of earlier runs). The
# search of a seed is the same search every time, so the restarted task
# writes the same result file: a requeue costs the time the stopped run
# had spent, never the result. A stopped run leaves no result behind
# (multistart_task.m writes its file under another name and renames it
# once complete), so multistart_gather.m never reads half a line; and
# Octave does not save its workspace into this folder when the scheduler
# sends it SIGTERM. The scheduler waits a while before it starts a
# requeued task again (two minutes by default).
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
echo "multistart task $seed: job ${SLURM_JOB_ID:-none}, restart ${SLURM_RESTART_COUNT:-0}, on $(hostname)"

octave-cli --no-gui --norc --quiet --no-history \
  --eval "sigterm_dumps_octave_core(false); $load; multistart_task($seed, '$results');"
