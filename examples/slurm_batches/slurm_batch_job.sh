#!/usr/bin/env bash
# One task of a batch's job array: the row SLURM_ARRAY_TASK_ID of the batch
# in the folder given as the first argument (slurm_batch_cost.m submits it
# with sbatch --wait --array=1-<rows>, --chdir to this folder).
#
# TARVOMEX_LOAD is Octave code that puts what the task needs on the path
# beyond this folder (default: none; for a cost elsewhere: addpath('...')).
# The folder reaches Octave through the environment, never as code.
#SBATCH --job-name=tarvomex-batch
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --time=00:10:00
set -euo pipefail

export SLURM_BATCH_FOLDER="${1:?usage: slurm_batch_job.sh BATCH_FOLDER (as a job array task)}"
: "${SLURM_ARRAY_TASK_ID:?run this as a job array task, or set SLURM_ARRAY_TASK_ID}"
load="${TARVOMEX_LOAD:-}"
# Stopped by the scheduler, Octave would save its workspace into this folder.
exec octave-cli --no-gui --norc --quiet --no-history --eval "sigterm_dumps_octave_core(false); $load
slurm_batch_task(getenv('SLURM_BATCH_FOLDER'), str2double(getenv('SLURM_ARRAY_TASK_ID')));"
