% EXAMPLE_MULTISTART  Run tarvomin from many seeds and keep the best result.
%   A single search can settle in a local minimum. Every search is
%   independent of every other, so the cheapest remedy is to run the same
%   problem from several seeds and keep the lowest cost. This example
%     1. runs 16 seeds one after another and keeps the best,
%     2. runs the best seed again and shows that it gives exactly the same
%        point, cost and evaluation count,
%     3. runs the same seeds spread over the processor's cores (Octave:
%        parcellfun of the parallel package; MATLAB: parfor) and shows that
%        the results do not depend on where a seed ran,
%   and names the job script that spreads seeds over a cluster. The problem
%   and the options of every seed are in multistart_problem.m.
%
%   Run it from this folder (cd examples/multistart; example_multistart) or
%   from anywhere with run('.../examples/multistart/example_multistart.m').
%   tarvomin must be on the path: pkg load tarvomex, or addpath the folder
%   that holds tarvomin.m.

if exist('tarvomin') ~= 2
  error('example:notFound', ['tarvomin is not on the path: pkg load tarvomex, or addpath the ' ...
    'folder that holds tarvomin.m']);
end

problem = multistart_problem();
seeds = 1:16;
n = numel(problem.lb);
% One search from one seed. Every search is built afresh, so seeds can run
% in any order, in any process, on any machine.
search = @(seed) tarvomin(problem.cost, problem.lb, problem.ub, problem.options{:}, 'Seed', seed);

fprintf('Sum of %d double wells over [-5, 5]^%d: 2^%d local minima, the lowest %.4f.\n', ...
  n, n, n, problem.minimum);
fprintf('%d seeds, %d evaluations each.\n\n', numel(seeds), problem.budget);

% 1. One seed after another.
costs = zeros(numel(seeds), 1);
points = zeros(numel(seeds), n);
evaluations = zeros(numel(seeds), 1);
tic();
for i = 1:numel(seeds)
  [points(i, :), costs(i), ~, output] = search(seeds(i));
  evaluations(i) = output.funcCount;
end
loop_seconds = toc();
fprintf('  seed        cost  evaluations  variables in their deep well\n');
for i = 1:numel(seeds)
  fprintf('  %4d  %10.4f  %11d  %d of %d\n', seeds(i), costs(i), evaluations(i), ...
    sum(points(i, :) < 0), n);
end
[best_cost, best] = min(costs);
fprintf('\nBest: seed %d, cost %.6f at %s\n', seeds(best), best_cost, mat2str(points(best, :), 6));
fprintf('(the lowest minimum is %.6f; %d of %d seeds ended in its well; %.2f s in all)\n\n', ...
  problem.minimum, sum(all(points < 0, 2)), numel(seeds), loop_seconds);

% 2. The same seed gives the same result, bit for bit.
[again_point, again_cost, ~, again_output] = search(seeds(best));
if ~(isequal(again_cost, costs(best)) && isequal(again_point, points(best, :)) && ...
     isequal(again_output.funcCount, evaluations(best)))
  error('example:notReproduced', 'seed %d gave cost %.17g the second time, %.17g the first', ...
    seeds(best), again_cost, costs(best));
end
fprintf('Seed %d again: the same point, cost and evaluation count, bit for bit.\n\n', seeds(best));

% 3. The same seeds spread over the cores.
if exist('OCTAVE_VERSION', 'builtin')
  have_parallel = false;
  try
    pkg load parallel
    have_parallel = true;
  catch
  end
  if have_parallel
    workers = min(nproc(), numel(seeds));
    fprintf('Spreading the seeds over %d processes with parcellfun (package parallel).\n', workers);
    tic();
    % parcellfun forks its workers, so they inherit the closure and the
    % path of this session.
    [parallel_points, parallel_costs, ~, parallel_outputs] = parcellfun(workers, search, ...
      num2cell(seeds(:)), 'UniformOutput', false, 'VerboseLevel', 0);
    parallel_seconds = toc();
    parallel_points = cell2mat(parallel_points);
    parallel_costs = cell2mat(parallel_costs);
    parallel_evaluations = cellfun(@(o) o.funcCount, parallel_outputs);
  else
    fprintf(['The Octave package parallel is not installed (Debian: apt install ' ...
      'octave-parallel),\nso the seeds run one after another once more instead.\n']);
    parallel_costs = zeros(numel(seeds), 1);
    parallel_points = zeros(numel(seeds), n);
    parallel_evaluations = zeros(numel(seeds), 1);
    tic();
    for i = 1:numel(seeds)
      [parallel_points(i, :), parallel_costs(i), ~, output] = search(seeds(i));
      parallel_evaluations(i) = output.funcCount;
    end
    parallel_seconds = toc();
  end
else
  % MATLAB: with the Parallel Computing Toolbox, parfor hands the seeds to
  % the workers of a parallel pool, which receive the closure with its
  % data; without it, parfor is a plain loop.
  fprintf('Spreading the seeds over the workers of the parallel pool with parfor.\n');
  parallel_costs = zeros(numel(seeds), 1);
  parallel_points = zeros(numel(seeds), n);
  parallel_evaluations = zeros(numel(seeds), 1);
  tic();
  parfor i = 1:numel(seeds)
    [parallel_points(i, :), parallel_costs(i), ~, output] = search(seeds(i));
    parallel_evaluations(i) = output.funcCount;
  end
  parallel_seconds = toc();
end
if ~(isequal(parallel_costs, costs) && isequal(parallel_points, points) && ...
     isequal(parallel_evaluations(:), evaluations))
  error('example:parallelDiffers', 'the seeds gave other results when spread over processes');
end
fprintf('The same %d results as the loop, bit for bit (%.2f s).\n\n', numel(seeds), parallel_seconds);

% 4. A cluster: one seed per task of a job array.
fprintf(['On a cluster, make each seed one task of a job array: multistart_job.sh in this\n' ...
  'folder runs one seed per task (sbatch --array=1-%d multistart_job.sh) and writes\n' ...
  'results/seed_<seed>.txt; the lowest cost among the files is the best.\n'], numel(seeds));
