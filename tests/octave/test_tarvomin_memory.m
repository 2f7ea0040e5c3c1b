function test_tarvomin_memory()
% A tarvomin call's peak memory must not grow with its number of
% evaluations: each point handed to fun and each result it returns is
% released once read, and so are the arrays of every progress call. A leak
% of one small array per evaluation would add tens of megabytes here.
tarvomin_test_setup();
lb = zeros(1, 2);
ub = ones(1, 2);
fun = @(x) sum(x .^ 2);
quiet = @(x, values, state) false;
% Load the MEX and warm up with a thousand evaluations first.
[~, ~, ~, output] = tarvomin(fun, lb, ub, 'MaxFunEvals', 1000, 'OutputFcn', quiet, 'Display', 'off', ...
  'HybridFcn', 'none');
assert_count(output, 1000);
% Rows of {what, budget, options}: a million evaluations, fifty thousand
% cycles each with a call of the output function, and a thousand cycles
% each with a checkpoint.
checkpoint = [tempname() '.mat'];
cleanup = onCleanup(@() delete_if_there(checkpoint));
% (Checkpoints warm up the host's save and load first.)
tarvomin(fun, lb, ub, 'MaxFunEvals', 1e4, 'Display', 'off', 'CheckpointFile', checkpoint, ...
  'CheckpointInterval', 0, 'HybridFcn', 'none');
delete_if_there(checkpoint);
runs = {
  'a handle',                                1e6, {}
  'a handle, an output function each cycle', 2e5, {'RefinementCycles', 2, 'OutputFcn', quiet}
  'a handle, a checkpoint each cycle',       1e5, {'CheckpointFile', checkpoint, 'CheckpointInterval', 0}
};
for i = 1:size(runs, 1)
  [what, budget, options] = runs{i, :};
  peak_before = tarvomex_test_peak_kilobytes();
  [~, ~, ~, output] = tarvomin(fun, lb, ub, 'MaxFunEvals', budget, 'Resolution', 1e-12, ...
    'Display', 'off', 'HybridFcn', 'none', options{:});
  growth = tarvomex_test_peak_kilobytes() - peak_before;
  printf('%s: %d evaluations in %d cycles, peak resident memory grew by %d kB\n', what, ...
    output.funcCount, output.iterations, growth);
  assert_count(output, budget);
  if growth > 5 * 1024
    error('tarvomin_test:failed', '%s: peak memory grew by %d kB over %d evaluations', what, ...
      growth, output.funcCount);
  end
end
end

function assert_count(output, evaluations)
if output.funcCount ~= evaluations
  error('tarvomin_test:failed', 'expected %d evaluations, got %d', evaluations, output.funcCount);
end
end

function delete_if_there(file)
if exist(file, 'file') == 2
  delete(file);
end
end
