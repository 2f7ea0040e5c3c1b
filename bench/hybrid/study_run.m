function runs = study_run(task_function, tasks, workers)
% A study's runs on `workers` Octave processes: each task, run by
% task_function, gets the error, evaluations and local evaluations it
% reports. A run that fails stops the study, naming the first failure, and
% so does a run that asked for more evaluations than its budget.
failed = @(e, varargin) struct('error', NaN, 'evaluations', NaN, 'local', NaN, 'failure', e.message);
results = parcellfun(workers, task_function, num2cell(tasks), 'UniformOutput', false, ...
                     'ErrorHandler', failed, 'VerboseLevel', 0);
bad = find(cellfun(@(r) isfield(r, 'failure'), results));
if ~isempty(bad)
  error('study:failed', '%d runs failed; the first: %s', numel(bad), results{bad(1)}.failure);
end
results = cellfun(@(r) r, results);
runs = tasks;
for k = 1:numel(runs)
  runs(k).error = results(k).error;
  runs(k).evaluations = results(k).evaluations;
  runs(k).local = results(k).local;
end
if any([runs.local] < 0) || any([runs.evaluations] > [runs.budget])
  error('study:budget', 'a run asked for more evaluations than its budget');
end
end
