% EXAMPLE_SLURM_BATCHES  Evaluate tarvomin's batches on a Slurm cluster, a job array each.
%   An expensive cost (a simulation of minutes) is best evaluated many
%   points at a time on a cluster. tarvomin's default scheme hands a
%   vectorised cost (UseVectorized) its batches whole: each CMA-ES
%   generation, each grid of its pass over the variables. This example
%     1. runs the problem of slurm_batches_problem.m in this session, one
%        point a call,
%     2. runs it again with slurm_batch_cost.m as the vectorised cost:
%        each batch of 4 rows or more becomes one Slurm job array, a task
%        per row (slurm_batch_job.sh runs slurm_batch_task.m), submitted
%        with sbatch --wait and gathered from the tasks' files, the smaller
%        batches evaluated here,
%     3. shows that both give the same result, bit for bit: a vectorised
%        cost that computes each row as the one-point cost does gives the
%        one-point call's result.
%   slurm_batch_cost.m says how it scales (a scheduling round trip per
%   batch) and what a failed task gives (an error naming the task).
%   Without sbatch on the path, step 2 is left out.
%
%   The batches' folders go under SLURM_BATCHES_FOLDER (default: a folder
%   under tempdir, which the nodes must share: on a real cluster, set it
%   to a folder on the shared file system). Run it from this folder or
%   with run('.../examples/slurm_batches/example_slurm_batches.m').
%   tarvomin must be on the path (pkg load tarvomex, or addpath), and the
%   tasks' Octave too (TARVOMEX_LOAD, see slurm_batch_job.sh).

if exist('tarvomin') ~= 2
  error('example:notFound', ['tarvomin is not on the path: pkg load tarvomex, or addpath the ' ...
    'folder that holds tarvomin.m']);
end
addpath(fileparts(mfilename('fullpath')));
problem = slurm_batches_problem();

% 1. In this session, one point a call.
[x, fval, exitflag, output] = tarvomin(str2func(problem.cost), problem.lb, problem.ub, ...
  problem.options{:});
fprintf('In this session: cost %.17g at %s after %d evaluations.\n', fval, mat2str(x, 6), ...
  output.funcCount);

% 2. Each batch a job array.
if system('command -v sbatch >/dev/null 2>&1') ~= 0
  fprintf('sbatch is not on the path: the batches on the cluster are left out.\n');
  return;
end
scratch = getenv('SLURM_BATCHES_FOLDER');
if isempty(scratch)
  scratch = fullfile(tempdir(), 'tarvomex_slurm_batches');
end
if ~isfolder(scratch)
  mkdir(scratch);
end
cluster = struct('cost', problem.cost, 'folder', scratch, 'least_rows', problem.least_rows, ...
  'sbatch_args', {{}});
clock = tic();
[cx, cfval, cexitflag, coutput] = tarvomin(@(X) slurm_batch_cost(X, cluster), problem.lb, ...
  problem.ub, problem.options{:}, 'UseVectorized', true);
fprintf('On the cluster: cost %.17g at %s after %d evaluations, %.1f s.\n', cfval, ...
  mat2str(cx, 6), coutput.funcCount, toc(clock));

% 3. The same bits.
same = isequal({cx, cfval, cexitflag, coutput}, {x, fval, exitflag, output});
fprintf('The same result, bit for bit: %d\n', same);
if ~same
  error('example:differ', 'the cluster''s batches gave another result than this session');
end
