function [runs, ran, resumed] = run_parallel(fun, lb, ub, settings, seeds, clock)
% Octave: parcellfun of the parallel package; MATLAB: parfor. Each worker
% runs one start as a call of tarvomin itself (start_in_worker). An error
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
one_start = struct('RefinementCycles', settings.refinement_cycles, ...
  'SubdomainCycles', settings.subdomain_cycles, 'Resolution', settings.resolution, ...
  'ObjectiveLimit', settings.objective_limit, 'Display', 'off', ...
  'UseVectorized', settings.use_vectorized, 'HybridFcn', 'none');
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
  job_inputs = {same(fun), same(lb), same(ub), same(one_start), num2cell(seeds), same(deadline)};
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
      results{k} = start_in_worker(fun, lb, ub, one_start, seeds(k), deadline);
    end
  catch failure
    trouble = failure.message;
  end
end
if isempty(trouble)
  trouble = first_failure(results);
end
if ~isempty(trouble)
  notice(settings, sprintf('the starts run one after another: %s.', trouble));
  return;
end
results = [results{:}];
outputs = [results.output];
runs = struct('seed', num2cell(seeds), 'fval', {results.fval}, 'x', {results.x}, ...
  'funccount', {outputs.funcCount}, 'iterations', {outputs.iterations}, ...
  'reason', num2cell(arrayfun(@reason_of, [results.exitflag])));
ran = true;
if isfield(outputs, 'checkpoint')
  kept = [outputs.checkpoint];
  resumed = sum([kept.resumedFuncCount]);
end
end

function trouble = first_failure(results)
% The first start in seed order that failed decides, as it would one
% start after another: a genuine error is raised, and what could not run
% in a worker is returned as the cause.
trouble = '';
for k = 1:numel(results)
  result = results{k};
  if ~isstruct(result)
    trouble = 'a worker could not run its start (parcellfun reported a failure)';
    return;
  end
  if isempty(result.error)
    continue;
  end
  if is_missing_in_worker(result.error)
    trouble = sprintf(['the workers cannot run fun (%s): it calls a function that exists in this ' ...
      'session only, such as a subfunction of your file called from an anonymous function, or a ' ...
      'function defined at the prompt'], result.error.message);
    return;
  end
  rethrow(result.error);
end
end

function yes = is_missing_in_worker(failure)
% A function that the worker cannot find: a name called from an anonymous
% function, or a handle straight to a function defined at the prompt.
yes = any(strcmp(failure.identifier, {'Octave:undefined-function', 'MATLAB:UndefinedFunction'})) || ...
  (isempty(failure.identifier) && ...
   strncmp(failure.message, 'invalid function handle, unable to find function', 48));
end

function reason = reason_of(flag)
% A start that found no finite cost (-2) ended as one that spent its
% budget: the call as a whole says so.
reason = find(exit_flag_of(0:3) == flag) - 1;
if flag == -2
  reason = 0;
end
end

function file = absolute_file(file)
if exist('OCTAVE_VERSION', 'builtin')
  file = make_absolute_filename(file);
elseif ~(startsWith(file, filesep) || ~isempty(regexp(file, '^[A-Za-z]:[\\/]', 'once')))
  file = fullfile(pwd, file);
end
end
