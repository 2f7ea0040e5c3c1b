#!/usr/bin/env bash
# One seed of the multi-start example per task of a cluster job array.
#
#   cd examples/multistart && sbatch --array=1-100 multistart_job.sh
#
# Every search is independent, so each task runs one seed (its task id)
# with the problem and options of multistart_problem.m and writes one line to
# results/seed_<seed>.txt: the seed, the cost, the evaluation count and the
# point, at full precision. The best of all tasks is then
#
#   sort -g -k2 results/seed_*.txt | head -n 1
#
# A task runs the same way by hand:  SLURM_ARRAY_TASK_ID=7 bash multistart_job.sh
# Other schedulers only need another name for the task id (PBS_ARRAY_INDEX,
# SGE_TASK_ID, LSB_JOBINDEX). MATLAB users replace the octave-cli line with
#   matlab -batch "p = multistart_problem(); ..."   (the same commands).
#
# TARVOMEX_LOAD is the Octave command that makes tarvomin available
# (default: pkg load tarvomex; for a build tree: addpath('/path/to/folder'));
# MULTISTART_RESULTS is the results folder (default: results/ here).
#SBATCH --job-name=tarvomex-multistart
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --time=00:10:00
set -euo pipefail

seed="${SLURM_ARRAY_TASK_ID:?run this as a job array task, or set SLURM_ARRAY_TASK_ID}"
# The scheduler runs a copy of this script; the example's folder is the
# one the job was submitted from.
here="${SLURM_SUBMIT_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}"
results="${MULTISTART_RESULTS:-$here/results}"
load="${TARVOMEX_LOAD:-pkg load tarvomex}"
mkdir -p "$results"
cd "$here"

octave-cli --no-gui --norc --quiet --no-history --eval "
  $load;
  p = multistart_problem();
  [point, cost, ~, output] = tarvomin(p.cost, p.lb, p.ub, p.options{:}, 'Seed', $seed);
  file = fopen('$results/seed_$seed.txt', 'w');
  fprintf(file, '%d %.17g %d%s\n', $seed, cost, output.funcCount, sprintf(' %.17g', point));
  fclose(file);
"
