function test_example_multistart(examples, mex_dir)
% examples/multistart: the 16 starts must give different results, one of
% them the lowest minimum, each spending the whole budget; the best start
% must repeat itself alone, the parallel call must equal the serial one and
% the gathered tasks must equal the call with Starts (the example checks
% these itself, and this test again); the job array script must write, for
% its task's seed, exactly that seed's row of output.starts and its point;
% and the gathering must keep the best by tarvomin's rule.
folder = fullfile(examples, 'multistart');
run(fullfile(folder, 'example_multistart.m'));
assert(isequal(output.starts(:, 1)', seeds) && size(output.starts, 2) == 4, ...
  'output.starts is not one row per seed 1 to 16: %s', mat2str(output.starts));
costs = output.starts(:, 2);
assert(numel(unique(costs)) > 1, 'the 16 starts gave %d different costs', numel(unique(costs)));
assert(fval <= problem.minimum + 1e-3, 'no start came near the lowest minimum %g: best %g', ...
  problem.minimum, fval);
assert(fval == min(costs) && best_seed == seeds(find(costs == min(costs), 1)), ...
  'the best cost %g (seed %d) is not the lowest of the starts', fval, best_seed);
assert(all(output.starts(:, 3) == problem.budget) && all(output.starts(:, 4) == 0), ...
  'a start stopped before spending the whole budget');
assert(output.funcCount == sum(output.starts(:, 3)), ...
  'funcCount %d is not the total of the starts', output.funcCount);
assert(isequal(single_x, x) && isequal(single_fval, fval), 'seed %d alone gave another result', ...
  best_seed);
assert(isequal(parallel_x, x) && isequal(parallel_fval, fval) && isequal(parallel_output, output), ...
  'UseParallel gave another result');
assert(isequal(gathered_x, x) && isequal(gathered_fval, fval) && ...
  isequal(gathered_starts, output.starts), 'the gathered tasks differ from the call with Starts');
assert(isequal(gathered_points(seeds == best_seed, :), x), ...
  'the gathered point of seed %d is not the best point', best_seed);
assert(~exist(tasks_folder, 'dir'), 'the example left its task files in %s', tasks_folder);

% The job script, run as one task of a job array, for a seed that is not
% the best one.
results = tempname();
cleanup = onCleanup(@() tarvomex_test_remove_folder(results));
seed = 6;
command = sprintf(['SLURM_ARRAY_TASK_ID=%d MULTISTART_RESULTS=''%s'' ' ...
  'TARVOMEX_LOAD="addpath(''%s'')" bash ''%s'''], seed, results, mex_dir, ...
  fullfile(folder, 'multistart_job.sh'));
[status, text] = system(command);
assert(status == 0, 'multistart_job.sh failed (%d): %s', status, text);
line = strtrim(fileread(fullfile(results, sprintf('seed_%d.txt', seed))));
values = sscanf(line, '%f')';
i = find(seeds == seed);
expected = [output.starts(i, :), gathered_points(i, :)];
assert(isequal(values, expected), 'the job wrote "%s", the call with Starts gives %s', line, ...
  mat2str(expected, 17));
written = dir(results);
assert(isequal(sort({written(~[written.isdir]).name}), {sprintf('seed_%d.txt', seed)}), ...
  'the job left %s in its results folder', strjoin({written.name}, ', '));
addpath(folder);
on_path = onCleanup(@() rmpath(folder));
% A task stopped while it wrote leaves its line under another name, which
% the gathering must not read.
file = fopen(fullfile(results, 'seed_7.part'), 'w');
fprintf(file, '7 -1');
fclose(file);
[one_x, one_fval, one_starts] = multistart_gather(results);
assert(isequal(one_starts, output.starts(i, :)) && isequal(one_fval, costs(i)) && ...
  isequal(one_x, gathered_points(i, :)), 'gathering the one task gives %s', mat2str(one_starts, 17));
check_gathering_rule();
end

function check_gathering_rule()
% Files written by hand: the order of the names is not the order of the
% seeds, the first seed's cost is NaN, and two seeds tie for the lowest.
scratch = tempname();
mkdir(scratch);
cleanup = onCleanup(@() tarvomex_test_remove_folder(scratch));
write_result(scratch, 10, -3, [10 10]);
write_result(scratch, 9, -3, [9 9]);
write_result(scratch, 2, -1, [2 2]);
write_result(scratch, 1, NaN, [1 1]);
write_result(scratch, 30, Inf, [30 30]);
[x, fval, starts, points] = multistart_gather(scratch);
assert(isequal(starts(:, 1)', [1 2 9 10 30]), 'the rows are not in seed order: %s', ...
  mat2str(starts(:, 1)'));
assert(isequal(points, starts(:, 1) * [1 1]), 'the points do not follow their seeds');
assert(fval == -3 && isequal(x, [9 9]), 'the tie went to seed %g, not to the lower seed 9', x(1));

% A lower cost wins from a higher seed; NaN never wins, even from the
% lowest seed; with every cost NaN, the lowest seed is returned.
write_result(scratch, 30, -4, [30 30]);
[x, fval] = multistart_gather(scratch);
assert(fval == -4 && isequal(x, [30 30]), 'the lowest cost -4 of seed 30 was not kept');
delete(fullfile(scratch, 'seed_*.txt'));
write_result(scratch, 5, NaN, [5 5]);
write_result(scratch, 4, NaN, [4 4]);
[x, fval] = multistart_gather(scratch);
assert(isnan(fval) && isequal(x, [4 4]), 'with every cost NaN, seed %g was returned', x(1));
write_result(scratch, 6, 7, [6 6]);
[x, fval] = multistart_gather(scratch);
assert(fval == 7 && isequal(x, [6 6]), 'a NaN cost beat the cost 7');

% A task without a file is named when the seeds are given; an empty
% folder is refused.
expect_error(@() multistart_gather(scratch, 4:8), 'multistart:missingResults', '[7 8]');
delete(fullfile(scratch, 'seed_*.txt'));
expect_error(@() multistart_gather(scratch), 'multistart:noResults', scratch);
end

function write_result(folder, seed, fval, x)
file = fopen(fullfile(folder, sprintf('seed_%d.txt', seed)), 'w');
fprintf(file, '%d %.17g %d %d%s\n', seed, fval, 100, 0, sprintf(' %.17g', x));
fclose(file);
end

function expect_error(call, identifier, part)
try
  call();
catch failure
  assert(strcmp(failure.identifier, identifier) && ~isempty(strfind(failure.message, part)), ...
    'expected %s naming %s, got %s: %s', identifier, part, failure.identifier, failure.message);
  return;
end
error('test:noError', 'expected the error %s', identifier);
end
