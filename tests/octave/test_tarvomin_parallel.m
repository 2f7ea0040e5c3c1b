function test_tarvomin_parallel()
% UseParallel with one start (each batch's rows evaluated by the workers,
% which live for the call) and the default scheme's Starts (each start the
% whole call with its seed, one after another or side by side): the bits
% of the serial call, errors of fun as fun raised them, and checkpoints
% that resume.
tarvomin_test_setup();
cases = {
  'one start: UseParallel gives the serial call, bit for bit, its batches on the workers', @one_start_same
  'one start: the workers start once for the call and go at its end', @workers_for_the_call
  'one start: an error or a bad result of fun in a worker reaches the caller as raised', @one_start_errors
  'one start: a fun the workers cannot run is evaluated here, with a notice', @one_start_fallback
};
if tarvomin_test_have_default()
  cases = [cases; {
    'default Starts: each start is the whole call with its seed; serial and parallel the same', @whole_starts
    'default Starts: a tie goes to the lower seed; known points are evaluated once', @whole_starts_ties_and_known
    'default Starts with a checkpoint: stopped by an error, resumed to the same result', @whole_starts_checkpoint
  }];
end
tarvomex_test_run('tarvomin parallel', cases);
end

function r = call(fun, lb, ub, varargin)
[x, fval, exitflag, output] = tarvomin(fun, lb, ub, varargin{:});
r = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output);
end

function one_start_same()
% Rows of {what, lb, ub, options}: every scheme whose phases have batches,
% bounds of other shapes, known points and a checkpoint (with which the
% search runs one point at a time and the finish's batches on the workers).
folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() tarvomex_test_remove_folder(folder));
rows = {
  'search alone', -2 * ones(1, 3), 2 * ones(1, 3), {'MaxFunEvals', 300, 'HybridFcn', 'none'}
  'bobyqa and its phases', -2 * ones(3, 1), 2 * ones(3, 1), {'MaxFunEvals', 800, 'HybridFcn', 'bobyqa'}
};
if tarvomin_test_have_default()
  rows = [rows; {
    'default scheme', -2 * ones(1, 3), 2 * ones(1, 3), {'MaxFunEvals', 2500}
    'default, 2-by-2 bounds, known points', -ones(2, 2), ones(2, 2), ...
      {'MaxFunEvals', 2500, 'InitialPoints', [0 0 0 0; 0.5 0.5 0.5 0.5]}
    'default with a checkpoint', -2 * ones(1, 3), 2 * ones(1, 3), ...
      {'MaxFunEvals', 2500, 'CheckpointFile', fullfile(folder, 'one.mat')}
  }];
elseif ~tarvomin_test_have_nlopt()
  rows = rows(1, :);
end
for i = 1:size(rows, 1)
  [what, lb, ub, options] = rows{i, :};
  serial = call(@tarvomin_test_bumpy, lb, ub, options{:}, 'Display', 'off');
  remove_checkpoint(options);
  seen = tempname();
  mkdir(seen);
  parallel = call(@(x) tarvomin_test_note_process(x, seen) - tarvomex_test_sphere(x) + ...
    tarvomin_test_bumpy(x), lb, ub, options{:}, 'Display', 'off', 'UseParallel', true, 'Workers', 3);
  processes = numel(dir(seen)) - 2;
  tarvomex_test_remove_folder(seen);
  remove_checkpoint(options);
  assert(isequal(parallel, serial), '%s: UseParallel gave cost %.17g at %s (%d evaluations), serial %.17g at %s (%d)', ...
    what, parallel.fval, mat2str(parallel.x, 17), parallel.output.funcCount, serial.fval, ...
    mat2str(serial.x, 17), serial.output.funcCount);
  % The session and at least one worker evaluated fun; at most 3 workers,
  % the same all through the call.
  assert(processes >= 2 && processes <= 4, '%s: %d processes evaluated fun', what, processes);
end
end

function remove_checkpoint(options)
at = find(strcmp(options(1:2:end), 'CheckpointFile'));
if ~isempty(at) && isfile(options{2 * at})
  delete(options{2 * at});
end
end

function workers_for_the_call()
% Without the package loaded before, the call loads it, and ends its workers
% and unloads it at its end; loaded by the caller, package and workers stay.
loaded = @() any(cellfun(@(p) strcmp(p.name, 'parallel') && p.loaded, pkg('list')));
if loaded()
  pkg unload parallel
end
assert(isempty(tarvomin_test_child_octaves()), 'workers are alive before the test');
options = {'MaxFunEvals', 300, 'HybridFcn', 'none', 'Display', 'off', 'UseParallel', true, 'Workers', 2};
call(@tarvomex_test_sphere, [-1 -1], [1 1], options{:});
assert(~loaded() && isempty(tarvomin_test_child_octaves()), ['after the call the package is ' ...
  'loaded (%d) or workers are alive: %s'], loaded(), mat2str(tarvomin_test_child_octaves()));
pkg load parallel
unload = onCleanup(@() pkg('unload', 'parallel'));
call(@tarvomex_test_sphere, [-1 -1], [1 1], options{:});
kept = tarvomin_test_child_octaves();
assert(loaded() && numel(kept) == 2, 'the caller''s package (%d) and 2 workers (%s) did not stay', ...
  loaded(), mat2str(kept));
parcellfun_set_nproc(0);
end

function one_start_errors()
% fun fails only in the workers: evaluated here, the call would succeed.
parent = getpid();
lb = [-1 -2 -1];
ub = [2 1 3];
% Rows of {what, fun, identifier, message pattern}.
rows = {
  'an error with an identifier', @(x) tarvomin_test_fail_in_workers(x, parent, 'my:worker', 'no, %d', 7), ...
    'my:worker', '^no, 7$'
  'an error without one', @(x) tarvomin_test_fail_in_workers(x, parent, 'plain %s', 'refusal'), '', '^plain refusal$'
  'a char result', @(x) tarvomin_test_fail_in_workers(x, parent, 'abc'), 'tarvomin:badObjectiveResult', ...
    '^tarvomin: fun returned a value of class char; it must return a real numeric scalar'
};
for i = 1:size(rows, 1)
  [what, fun, identifier, pattern] = rows{i, :};
  failure = [];
  try
    call(fun, lb, ub, 'MaxFunEvals', 300, 'HybridFcn', 'none', 'Display', 'off', 'UseParallel', true);
  catch failure
  end
  assert(~isempty(failure), '%s: the call succeeded, so the batches ran here', what);
  assert(strcmp(failure.identifier, identifier) && ~isempty(regexp(failure.message, pattern, 'once')), ...
    '%s: raised [%s] "%s"', what, failure.identifier, failure.message);
  assert(isempty(tarvomin_test_child_octaves()), '%s: workers are left: %s', what, ...
    mat2str(tarvomin_test_child_octaves()));
  tarvomin_test_expect_recovery(sprintf('%s in a worker', what));
end
% The error the serial call raises, of the first point that fails.
own = [];
fun = @(x) error('my:own:id', 'refused the point %s', mat2str(x, 17));
try
  call(fun, lb, ub, 'MaxFunEvals', 300, 'HybridFcn', 'none', 'Display', 'off');
catch own
end
try
  call(fun, lb, ub, 'MaxFunEvals', 300, 'HybridFcn', 'none', 'Display', 'off', 'UseParallel', true);
  error('test:noError', 'the parallel call did not fail');
catch failure
end
assert(strcmp(failure.identifier, own.identifier) && strcmp(failure.message, own.message), ...
  'in parallel [%s] "%s"; serial [%s] "%s"', failure.identifier, failure.message, own.identifier, ...
  own.message);
end

function one_start_fallback()
lb = [-1 -2 -1];
ub = [2 1 3];
options = {'MaxFunEvals', 300, 'HybridFcn', 'none', 'Display', 'final'};
serial_text = evalc('serial = call(@tarvomex_test_sphere, lb, ub, options{:});');
text = evalc('got = call(@(x) local_sphere(x), lb, ub, options{:}, ''UseParallel'', true);');
notice = ['tarvomin: UseParallel: the batches run one after another: the workers cannot run fun ' ...
  '(''local_sphere'' undefined'];
assert(isequal(got, serial) && strncmp(text, notice, numel(notice)) && ...
  strcmp(text(end - numel(serial_text) + 1:end), serial_text) && ...
  numel(strfind(text, 'UseParallel')) == 1, ...
  'cost %.17g, serial %.17g; it printed:\n%s', got.fval, serial.fval, text);
assert(isempty(tarvomin_test_child_octaves()), 'workers are left: %s', ...
  mat2str(tarvomin_test_child_octaves()));
% A closure over a value that parcellfun cannot send (the package prints
% a line of its own before the notice).
map = containers.Map();
map('shift') = 0;
text = evalc('got = call(@(x) tarvomex_test_sphere(x) + map(''shift''), lb, ub, options{:}, ''UseParallel'', true);');
start = 'tarvomin: UseParallel: the batches run one after another: parcellfun cannot send fun to the workers (';
assert(isequal(got, serial) && ~isempty(strfind(text, start)) && ...
  strcmp(text(end - numel(serial_text) + 1:end), serial_text), ...
  'a closure over a containers.Map: cost %.17g, serial %.17g; it printed:\n%s', got.fval, ...
  serial.fval, text);
end

function f = local_sphere(x)
f = tarvomex_test_sphere(x);
end

function whole_starts()
% Rows of {what, lb, ub, options, starts}.
rows = {
  'a budget, seed 5', -2 * ones(1, 3), 2 * ones(1, 3), {'MaxFunEvals', 1500, 'Seed', 5}, 3
  'a column, an objective limit', -2 * ones(4, 1), 2 * ones(4, 1), ...
    {'MaxFunEvals', 3000, 'ObjectiveLimit', 1e-6}, 2
};
for i = 1:size(rows, 1)
  [what, lb, ub, options, k] = rows{i, :};
  got = call(@tarvomin_test_bumpy, lb, ub, options{:}, 'Starts', k, 'Display', 'off');
  seed = got.output.seed;
  singles = arrayfun(@(s) call(@tarvomin_test_bumpy, lb, ub, struct(options{:}), 'Seed', s, 'Display', 'off'), ...
    seed + (0:k - 1));
  outs = [singles.output];
  expected = [seed + (0:k - 1)', [singles.fval]', [outs.funcCount]', [singles.exitflag]'];
  assert(isequal(got.output.starts, expected), '%s: output.starts is\n%s\nthe calls alone give\n%s', ...
    what, mat2str(got.output.starts, 17), mat2str(expected, 17));
  best = find([singles.fval] == min([singles.fval]), 1);
  assert(isequal(got.x, singles(best).x) && isequal(got.fval, singles(best).fval) && ...
    got.exitflag == singles(best).exitflag && isequal(got.output.hybrid, singles(best).output.hybrid), ...
    '%s: the result is not that of seed %d alone', what, seed + best - 1);
  assert(got.output.funcCount == sum([outs.funcCount]) && ...
    got.output.iterations == sum([outs.iterations]), '%s: funcCount %d, the starts made %d', what, ...
    got.output.funcCount, sum([outs.funcCount]));
  ending = sprintf(' The best of %d starts is seed %d.', k, seed + best - 1);
  assert(numel(got.output.message) > numel(ending) && ...
    strcmp(got.output.message(end - numel(ending) + 1:end), ending), ...
    '%s: message "%s" does not end with "%s"', what, got.output.message, ending);
  parallel = call(@tarvomin_test_bumpy, lb, ub, options{:}, 'Starts', k, 'Display', 'off', ...
    'UseParallel', true);
  assert(isequal(parallel, got), '%s: side by side cost %.17g, one after another %.17g', what, ...
    parallel.fval, got.fval);
  vectorized = call(@(X) tarvomin_test_rows_of(@tarvomin_test_bumpy, X), lb, ub, options{:}, ...
    'Starts', k, 'Display', 'off', 'UseVectorized', true);
  assert(isequal(vectorized, got), '%s: with a vectorised fun cost %.17g, one point a call %.17g', ...
    what, vectorized.fval, got.fval);
end
end

function whole_starts_ties_and_known()
lb = -2 * ones(1, 3);
ub = 2 * ones(1, 3);
% Costs in steps of 0.5: the starts end on the same step.
steps = @(x) round(2 * tarvomin_test_bumpy(x)) / 2;
got = call(steps, lb, ub, 'MaxFunEvals', 1000, 'Starts', 3, 'Seed', 2, 'Display', 'off');
fvals = got.output.starts(:, 2);
assert(numel(unique(fvals)) < 3, 'no tie among the starts'' costs %s', mat2str(fvals'));
best = find(fvals == min(fvals), 1);
single = call(steps, lb, ub, 'MaxFunEvals', 1000, 'Seed', 1 + best, 'Display', 'off');
assert(isequal(got.x, single.x) && ~isempty(strfind(got.output.message, ...
  sprintf('is seed %d.', 1 + best))), 'the tie did not go to seed %d: %s', 1 + best, got.output.message);
% Known points: evaluated once, by the call, counted once; one better than
% every start is the result.
tarvomin_test_log('start', @tarvomin_test_bumpy);
known = [0.3 0.3 0.3; 1 1 1];
got = call(@(x) tarvomin_test_log('fun', x), lb, ub, 'MaxFunEvals', 600, 'Starts', 2, ...
  'InitialPoints', known, 'Display', 'off');
points = tarvomin_test_log().fun;
assert(isequal(points{1}, known(1, :)) && isequal(points{2}, known(2, :)) && ...
  got.output.funcCount == numel(points) && got.output.funcCount == sum(got.output.starts(:, 3)) + 2, ...
  'funcCount %d, fun ran %d times, the starts made %d', got.output.funcCount, numel(points), ...
  sum(got.output.starts(:, 3)));
assert(got.fval == 0 && isequal(got.x, known(1, :)) && got.output.initialPoints.isResult, ...
  'the known point at the minimum is not the result: cost %.17g', got.fval);
end

function whole_starts_checkpoint()
% Serial starts, then side by side, each with a checkpoint: an error in the
% second start's finish stops the call; the same call goes on from the
% first start's finished checkpoint and the second's latest, and returns the
% result of the call never stopped, calling fun only for what is left.
folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() tarvomex_test_remove_folder(folder));
lb = -2 * ones(1, 3);
ub = 2 * ones(1, 3);
options = {'MaxFunEvals', 1500, 'Starts', 2, 'Display', 'off', 'CheckpointInterval', 0};
expected = call(@tarvomin_test_bumpy, lb, ub, options{:});
total = expected.output.funcCount;
for parallel = [false true]
  file = fullfile(folder, sprintf('starts%d.mat', parallel));
  stop_at = expected.output.starts(1, 3) + 1200;
  tarvomin_test_log('start', @tarvomin_test_bumpy);
  try
    call(@(x) tarvomin_test_fail_at(x, stop_at, 'test:stop', 'stopped'), lb, ub, options{:}, ...
      'CheckpointFile', file);
    error('test:noError', 'the call did not stop');
  catch failure
    assert(strcmp(failure.identifier, 'test:stop'), 'it raised [%s] %s', failure.identifier, ...
      failure.message);
  end
  assert(numel(dir([file '.seed*'])) == 2, 'the starts'' checkpoints are not beside the file');
  tarvomin_test_log('start', @tarvomin_test_bumpy);
  fun = @(x) tarvomin_test_log('fun', x);
  if parallel
    fun = @tarvomin_test_bumpy;   % the workers have no log of their own
  end
  got = call(fun, lb, ub, options{:}, 'CheckpointFile', file, 'UseParallel', parallel);
  made = numel(tarvomin_test_log().fun);
  resumed = got.output.checkpoint.resumedFuncCount;
  assert(isequal(rmfield(got.output, 'checkpoint'), expected.output) && isequal(got.x, expected.x) && ...
    got.fval == expected.fval, 'UseParallel %d: the resumed call gave cost %.17g, the call never stopped %.17g', ...
    parallel, got.fval, expected.fval);
  % Made here (serial) or in the workers, whose own calls are not logged.
  assert(got.output.checkpoint.resumed && resumed >= expected.output.starts(1, 3) && ...
    resumed < stop_at && (parallel || made == total - resumed), ['UseParallel %d: %d evaluations ' ...
    'resumed, %d made again, of %d'], parallel, resumed, made, total);
  assert(isempty(dir([file '.seed*'])), 'UseParallel %d: the starts'' checkpoints are left', parallel);
  again = call(@(x) error('test:called', 'fun was called'), lb, ub, options{:}, 'CheckpointFile', file);
  assert(isequal(rmfield(again.output, 'checkpoint'), expected.output), ...
    'the finished checkpoint did not return the result');
end
end
