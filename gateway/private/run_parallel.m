function [runs, ran, resumed, outputs] = run_parallel(fun, lb, ub, settings, seeds, clock, one_start)
% Octave: parcellfun of the parallel package; MATLAB: parfor. Each worker
% runs one start as a call of tarvomin itself (start_in_worker) with the
% options one_start (by default the search alone, with the call's cycles;
% outputs are the starts' output structs). An error
% of fun in a worker is raised here as soon as the starts are back, with
% fun's own message and identifier. Only what cannot reach the workers (fun
% calls a function that exists in this session alone, or parcellfun cannot
% hand fun over) makes the starts run one after another instead, with a
% notice that names the cause.
runs = [];
ran = false;
resumed = 0;   % evaluations the starts took over from their own checkpoints
% A worker runs the search alone; the finish, when there is one, runs here
% from the best start.
outputs = [];
if nargin < 7
  one_start = struct('RefinementCycles', settings.refinement_cycles, ...
    'SubdomainCycles', settings.subdomain_cycles, 'Resolution', settings.resolution, ...
    'ObjectiveLimit', settings.objective_limit, 'Display', 'off', ...
    'UseVectorized', settings.use_vectorized, 'HybridFcn', 'none');
end
if ~isempty(settings.checkpoint)
  % A worker may run elsewhere than this session's folder.
  one_start.CheckpointFile = absolute_file(settings.checkpoint.file);
  one_start.CheckpointInterval = settings.checkpoint.interval;
end
deadline = seconds_now() + settings.max_time - toc(clock);
count = numel(seeds);
trouble = '';
if exist('OCTAVE_VERSION', 'builtin')
  workers = settings.workers;
  if isempty(workers)
    workers = min(nproc(), count);
  end
  % parcellfun hands each start its own copy of every argument.
  same = @(value) repmat({value}, 1, count);
  job_inputs = {same(fun), same(lb), same(ub), same(one_start), num2cell(seeds), same(deadline), ...
    same(getpid())};
  [results, available, trouble] = tarvomin_parcellfun(workers, @start_in_worker, job_inputs);
  if ~available
    notice(settings, ['UseParallel needs the Octave package parallel (pkg install -forge ' ...
      'parallel); the starts run one after another.']);
    return;
  end
else
  % Workers caps how many of the current pool's workers take part.
  workers = settings.workers;
  if isempty(workers)
    workers = Inf;
  end
  results = cell(1, count);
  try
    parfor (k = 1:count, workers)
      results{k} = start_in_worker(fun, lb, ub, one_start, seeds(k), deadline, []);
    end
  catch failure
    trouble = failure.message;
  end
end
if isempty(trouble)
  trouble = first_worker_failure(results, 'run its start');
end
if ~isempty(trouble)
  notice(settings, sprintf('the starts run one after another: %s.', trouble));
  return;
end
results = [results{:}];
outputs = {results.output};
runs = struct('seed', num2cell(seeds), 'fval', {results.fval}, 'x', {results.x}, ...
  'funccount', cellfun(@(o) {o.funcCount}, outputs), 'iterations', cellfun(@(o) {o.iterations}, outputs), ...
  'reason', num2cell(arrayfun(@reason_of, [results.exitflag])));
ran = true;
if isfield(outputs{1}, 'checkpoint')
  resumed = sum(cellfun(@(o) o.checkpoint.resumedFuncCount, outputs));
end
end
