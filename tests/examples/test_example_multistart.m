function test_example_multistart(examples, mex_dir)
% examples/multistart: the seeds must give different results, one of them
% the lowest minimum; the best seed must repeat itself and the spread-out
% run must equal the loop (the example checks both itself); and the job
% array script must give, for its task's seed, exactly what a direct call
% gives.
folder = fullfile(examples, 'multistart');
run(fullfile(folder, 'example_multistart.m'));
assert(numel(costs) == 16 && numel(unique(costs)) > 1, ...
  'the 16 seeds gave %d different costs', numel(unique(costs)));
assert(best_cost <= problem.minimum + 1e-3, 'no seed came near the lowest minimum %g: best %g', ...
  problem.minimum, best_cost);
assert(best_cost == min(costs), 'the best cost %g is not the lowest of the seeds', best_cost);
assert(all(evaluations == problem.budget), ...
  'a seed stopped before spending the whole budget');

results = tempname();
cleanup = onCleanup(@() tarvomex_test_remove_folder(results));
seed = 9;
command = sprintf(['SLURM_ARRAY_TASK_ID=%d MULTISTART_RESULTS=''%s'' ' ...
  'TARVOMEX_LOAD="addpath(''%s'')" bash ''%s'''], seed, results, mex_dir, ...
  fullfile(folder, 'multistart_job.sh'));
[status, output] = system(command);
assert(status == 0, 'multistart_job.sh failed (%d): %s', status, output);
line = strtrim(fileread(fullfile(results, sprintf('seed_%d.txt', seed))));
values = sscanf(line, '%f')';
i = find(seeds == seed);
expected = [seed, costs(i), evaluations(i), points(i, :)];
assert(isequal(values, expected), 'the job wrote "%s", a direct call gives %s', line, ...
  mat2str(expected, 17));
end
