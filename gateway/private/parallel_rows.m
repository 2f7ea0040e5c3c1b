function costs = parallel_rows(fun, points, shape, settings, parent)
% The vectorised fun that UseParallel with one start hands the phases
% (parallel_batches): the rows of points (one point x(:)' each) cut into
% one run of consecutive rows per worker, each row evaluated by fun in lb's
% shape on the workers, the costs in row order. A single row (the lead,
% NLopt's methods, a known point) is evaluated here. An error of fun in a
% worker is raised once the batch is back, the first in row order, with
% fun's own message and identifier, as the one-point call raises it; when
% the workers cannot run fun at all, this batch and the rest run here, with
% a notice that says why.
count = size(points, 1);
octave = exist('OCTAVE_VERSION', 'builtin');
if count < 2 || (octave && ~tarvomin_parcellfun('held'))
  costs = here(fun, points, shape);
  return;
end
workers = settings.workers;
if isempty(workers) && octave
  workers = nproc();
elseif isempty(workers)
  workers = Inf;   % the whole pool
end
chunks = min(workers, count);
edges = round(linspace(0, count, chunks + 1));
parts = arrayfun(@(k) points(edges(k) + 1:edges(k + 1), :), 1:chunks, 'UniformOutput', false);
if octave
  [results, available, trouble] = on_held_workers(fun, parts, shape, parent, workers);
else
  results = cell(1, chunks);
  available = true;
  trouble = '';
  parfor (k = 1:chunks, workers)
    results{k} = rows_in_worker(fun, parts{k}, shape, []);
  end
end
if available && isempty(trouble)
  [costs, trouble] = gathered(results);
end
if ~available || ~isempty(trouble)
  tarvomin_parcellfun('release');
  if ~available
    trouble = 'it needs the Octave package parallel';
  end
  notice(settings, sprintf('UseParallel: the batches run one after another: %s.', trouble));
  costs = here(fun, points, shape);
end
end

function [results, available, trouble] = on_held_workers(fun, parts, shape, parent, workers)
% The workers held for the call take the job (fun at rows) once, at the
% first batch, and then each batch's parts; a package without that way in
% runs a parcellfun call per batch.
results = {};
available = true;
trouble = '';
ready = tarvomin_parcellfun('has job');
if ~ready
  % A handle straight to the function: the workers find it where this
  % file is (from an anonymous function made here they would not).
  [ready, trouble] = tarvomin_parcellfun('job', workers, @rows_in_worker);
end
if ready
  try
    results = tarvomin_parcellfun('run', cellfun(@(rows) {fun, rows, shape, parent}, parts, ...
      'UniformOutput', false));
  catch failure
    % fun holds a value that cannot be sent (found at the first send, before
    % any worker has a part): run here. Anything else goes on.
    if isempty(strfind(failure.message, 'save_binary'))
      rethrow(failure);
    end
    trouble = sprintf('parcellfun cannot send fun to the workers (%s)', failure.message);
  end
elseif isempty(trouble)
  same = @(value) repmat({value}, 1, numel(parts));
  [results, available, trouble] = tarvomin_parcellfun(workers, @rows_in_worker, ...
    {same(fun), parts, same(shape), same(parent)});
end
end

function [costs, trouble] = gathered(results)
costs = [];
trouble = first_worker_failure(results, 'evaluate its rows');
if isempty(trouble)
  costs = cell2mat(cellfun(@(result) result.costs(:), results(:), 'UniformOutput', false));
end
end

function costs = here(fun, points, shape)
costs = zeros(size(points, 1), 1);
for k = 1:size(points, 1)
  costs(k) = cost_of(fun, reshape(points(k, :), shape));
end
end
