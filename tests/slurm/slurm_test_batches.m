function slurm_test_batches(example, scratch)
% The batches example on the cluster: each batch of the default scheme one
% job array, the result that of the call in this one process bit for bit
% (the example checks it and fails otherwise), no batch folder left; then a
% cost that fails in the tasks: the call fails naming the task and its log.
run(fullfile(example, 'example_slurm_batches.m'));
assert(same, 'the example did not compare the two calls');
left = dir(fullfile(scratch, 'batch_*'));
assert(isempty(left), 'batch folders are left: %s', strjoin({left.name}, ', '));
problem = slurm_batches_problem();
cluster = struct('cost', 'slurm_test_refusing_cost', 'folder', scratch, 'least_rows', 4, ...
  'sbatch_args', {{}});
failure = [];
try
  % Every row of the first batch fails; the smaller batches before it are
  % evaluated here by the same cost, which fails the same way: start
  % from the batch phases, with the search alone and a population of rows.
  slurm_batch_cost(repmat(problem.lb, 5, 1), cluster);
catch failure
end
assert(~isempty(failure) && strcmp(failure.identifier, 'slurmbatch:taskFailed') && ...
  ~isempty(regexp(failure.message, '^task 1 of job array \d+ \(row 1 of 5\) wrote no cost', 'once')) && ...
  ~isempty(strfind(failure.message, 'task_1.out')), 'a failing task gave: %s', ...
  getfield(failure, 'message'));
log = regexp(failure.message, '\S+task_1\.out', 'match', 'once');
assert(~isempty(strfind(fileread(log), 'the simulation refused the point')), ...
  'the task''s log %s does not hold the cost''s error', log);
fprintf('slurm test: a failing task raised: %s\n', failure.message);
end
