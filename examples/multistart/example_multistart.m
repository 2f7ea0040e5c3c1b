% EXAMPLE_MULTISTART  Run tarvomin from many seeds and keep the best result.
%   A single search can settle in a local minimum. Every search is
%   independent of every other, so the cheapest remedy is to run the same
%   problem from several seeds and keep the lowest cost. This example
%     1. runs 16 starts, seeds 1 to 16, in one call with 'Starts', 16 and
%        shows output.starts, one row per start,
%     2. runs the best seed alone and shows that a start is an ordinary
%        search: the same point, cost and evaluation count, bit for bit,
%     3. runs the same call with 'UseParallel', true, which spreads the
%        starts over the processor's cores (Octave: parcellfun of the
%        package parallel; MATLAB: parfor), and shows that the result does
%        not depend on where a start ran. Octave's workers are Octave
%        processes of their own: the cost must be something they can find
%        (here an anonymous function with nothing but arithmetic in it; a
%        subfunction called from inside one would exist only in this
%        session). tarvomin loads the package for the call and unloads it,
%        and ends its workers, at the end; load it yourself to keep the
%        workers for later calls,
%     4. runs the 16 tasks of the cluster job array multistart_job.sh, one
%        seed each (here one after another in this session), gathers their
%        files with multistart_gather.m and shows that the gathered result
%        is the one of the call with Starts (multistart_job.sh says how to
%        submit it, and what a requeued or preempted task does).
%   The problem and the options of every start are in multistart_problem.m.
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
% The budget options hold for each start, so every start spends
% problem.budget evaluations. Display 'final' shows the seed of the best
% start (and, in parallel, a notice if the starts had to run serially).
% The problem's options go in a struct, which the pairs after it override.
starts = {problem.cost, problem.lb, problem.ub, struct(problem.options{:}), ...
  'Seed', seeds(1), 'Starts', numel(seeds), 'Display', 'final'};

fprintf('Sum of %d double wells over [-5, 5]^%d: 2^%d local minima, the lowest %.4f.\n', ...
  n, n, n, problem.minimum);
fprintf('%d starts, %d evaluations each.\n\n', numel(seeds), problem.budget);

% 1. All starts in one call, one after another.
tic();
[x, fval, exitflag, output] = tarvomin(starts{:});
serial_seconds = toc();
fprintf('\n  seed        cost  evaluations  exitflag\n');
fprintf('  %4d  %10.4f  %11d  %8d\n', output.starts');
% The rows are in seed order and a tie goes to the lower seed.
best_seed = output.starts(find(output.starts(:, 2) == fval, 1), 1);
fprintf('\nBest: seed %d, cost %.6f at %s\n', best_seed, fval, mat2str(x, 6));
fprintf('(the lowest minimum is %.6f; %d of %d starts reached it; %d evaluations in %.2f s)\n\n', ...
  problem.minimum, sum(output.starts(:, 2) < problem.minimum + 1e-6), numel(seeds), ...
  output.funcCount, serial_seconds);

% 2. A start is the search of its seed alone.
[single_x, single_fval, ~, single_output] = tarvomin(problem.cost, problem.lb, problem.ub, ...
  problem.options{:}, 'Seed', best_seed);
if ~(isequal(single_x, x) && isequal(single_fval, fval) && ...
     isequal(single_output.funcCount, output.starts(seeds == best_seed, 3)))
  error('example:notReproduced', 'seed %d alone gave cost %.17g, as a start %.17g', ...
    best_seed, single_fval, fval);
end
fprintf('Seed %d alone: the same point, cost and evaluation count, bit for bit.\n\n', best_seed);

% 3. The same call with the starts side by side.
if exist('OCTAVE_VERSION', 'builtin')
  if isempty(pkg('list', 'parallel'))
    fprintf(['The Octave package parallel is not installed (pkg install -forge parallel, or ' ...
      'Debian:\napt install octave-parallel), so tarvomin runs the starts one after another.\n']);
  else
    fprintf(['UseParallel: tarvomin spreads the starts over the cores with parcellfun, on\n' ...
      'min(nproc, Starts) workers (the option Workers sets another number).\n']);
  end
else
  % Without the Parallel Computing Toolbox, parfor is a plain loop.
  fprintf('UseParallel: tarvomin hands the starts to the workers of the parallel pool (parfor).\n');
end
tic();
[parallel_x, parallel_fval, parallel_exitflag, parallel_output] = tarvomin(starts{:}, ...
  'UseParallel', true);
parallel_seconds = toc();
if ~(isequal(parallel_x, x) && isequal(parallel_fval, fval) && ...
     isequal(parallel_exitflag, exitflag) && isequal(parallel_output, output))
  error('example:parallelDiffers', 'the starts gave another result when run side by side');
end
fprintf(['The same x, fval, exitflag and output, output.starts included, as one after ' ...
  'another,\nbit for bit (%.2f s).\n\n'], parallel_seconds);

% 4. A cluster: one seed per task of a job array, each writing a file,
% gathered afterwards. The tasks run here one after another, with the
% function that every task of multistart_job.sh runs.
tasks_folder = tempname();
mkdir(tasks_folder);
for seed = seeds
  multistart_task(seed, tasks_folder);
end
[gathered_x, gathered_fval, gathered_starts, gathered_points] = ...
  multistart_gather(tasks_folder, seeds);
delete(fullfile(tasks_folder, 'seed_*.txt'));
rmdir(tasks_folder);
if ~(isequal(gathered_x, x) && isequal(gathered_fval, fval) && ...
     isequal(gathered_starts, output.starts))
  error('example:gatherDiffers', 'the gathered tasks differ from the call with Starts');
end
fprintf('The %d tasks of the job array, gathered:\n', numel(seeds));
fprintf('  seed        cost  variables in their deep well\n');
fprintf('  %4d  %10.4f  %d of %d\n', [gathered_starts(:, 1:2), ...
  sum(gathered_points < 0, 2), n * ones(numel(seeds), 1)]');
fprintf(['The same best point and cost, and the same rows as output.starts, bit for bit.\n' ...
  'On a cluster: sbatch --array=1-%d multistart_job.sh in this folder, then\n' ...
  '[x, fval, starts] = multistart_gather(''results'', 1:%d).\n'], numel(seeds), numel(seeds));
