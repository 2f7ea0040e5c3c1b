function test_tarvomin_checkpoint()
% CheckpointFile: a call resumed from any of the checkpoints an
% uninterrupted call writes returns that call's result bit for bit and
% calls fun only for the evaluations the checkpoint does not hold; a
% finished checkpoint returns its result at once; files of other problems
% and files that are no good checkpoints are refused and left as they are.
% Most cases run the search alone (HybridFcn 'none'), whose checkpoints
% come at every cycle; the default scheme has a case of its own.
tarvomin_test_setup();
folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() tarvomex_test_remove_folder(folder));
cases = {
  'one start: resumed at many moments, the same result, fun only for the rest', @() one_start(folder)
  'a finished checkpoint returns its result at once, without fun, however the call ended', @() finished(folder)
  'the file holds plain fields a user can load', @() plain_fields(folder)
  'serial starts with known points: resumed anywhere, the same result', @() serial_starts(folder)
  'HybridFcn fminsearch: resumed in the search and in the finish', @() fminsearch_finish(folder)
  'an error in fun leaves the last cycle''s checkpoint, which resumes', @() error_in_fun(folder)
  'an output function stop leaves a checkpoint that goes on', @() output_stop(folder)
  'MaxTime leaves a checkpoint that goes on', @() time_limit(folder)
  'a checkpoint of other bounds or options is refused, naming what differs', @() mismatches(folder)
  'a file that is no good checkpoint is refused and left as it is', @() bad_files(folder)
  'a checkpoint that cannot be written stops the call, naming the file', @() unwritable(folder)
};
if tarvomin_test_have_nlopt()
  cases(end + 1, :) = {'HybridFcn bobyqa with its phases: resumed anywhere', @() bobyqa_finish(folder)};
end
if tarvomin_test_have_default()
  cases(end + 1, :) = {'the default scheme: resumed in its lead, its search and its finish', ...
    @() default_scheme(folder)};
  cases(end + 1, :) = {'the default scheme stopped in any phase by an output function: resumed, the same bits', ...
    @() default_scheme_stops(folder)};
  cases(end + 1, :) = {'the stall rule goes on from a checkpoint where it stood: the same bits', ...
    @() stall_resumes(folder)};
end
cases(end + 1, :) = {'parallel starts: resumed, only the starts not done run', @() parallel_starts(folder)};
tarvomex_test_run('tarvomin checkpoint', cases);
end

function f = cost(x)
f = sum((x(:) - 0.3) .^ 2) + 0.1 * sum(1 - cos(7 * x(:)));
end

function one_start(folder)
expect_resumes(folder, [-2 -2 -2], [2 2 2], {'MaxFunEvals', 3000, 'HybridFcn', 'none'});
end

function serial_starts(folder)
expect_resumes(folder, [-2; -1], [1; 2], {'MaxFunEvals', 1000, 'Starts', 3, 'Seed', 5, ...
  'InitialPoints', [0 0; 0.5 0.5], 'HybridFcn', 'none'});
end

function default_scheme(folder)
% Its checkpoints come after the lead, at the search's cycles, after every
% generation of its CMA-ES and every batch of its pass over the variables,
% and at the end of each phase of the finish (bobyqa and sbplx in progress
% run again from their start, which gives the same bits). A copy taken
% inside the CMA-ES phase loses at most the generation in progress.
[resumed_from, output, at] = expect_resumes(folder, -2 * ones(1, 4), 2 * ones(1, 4), ...
  {'MaxFunEvals', 6000}, 3);
begins = output.funcCount - output.hybrid.funcCount;
inside = at > begins & at <= begins + 0.7 * (6000 - begins);
lost = at(inside) - resumed_from(inside);
assert(nnz(inside) >= 3 && all(lost >= 0 & lost < 100), ['copies inside the CMA-ES phase (%d to %d) ' ...
  'at %s lost %s evaluations'], begins, round(begins + 0.7 * (6000 - begins)), mat2str(at(inside)), ...
  mat2str(lost));
end

function fminsearch_finish(folder)
expect_resumes(folder, [-2 -2], [2 2], {'MaxFunEvals', 1500, 'HybridFcn', @fminsearch});
end

function bobyqa_finish(folder)
% Its later phases are kept as they end: some copies resume inside the
% finish, not from its start.
[resumed_from, output] = expect_resumes(folder, -2 * ones(1, 4), 2 * ones(1, 4), ...
  {'MaxFunEvals', 3000, 'HybridFcn', 'bobyqa'});
search = output.funcCount - output.hybrid.funcCount;
assert(any(resumed_from > search), ['no copy resumed inside the finish (the search made %d ' ...
  'evaluations; the copies held %s)'], search, mat2str(resumed_from));
end

function parallel_starts(folder)
% Parallel workers keep a checkpoint each beside the call's; the call's
% holds the starts once all are back, and the workers' then go.
file = fullfile(folder, 'parallel.mat');
serial_options = {'MaxFunEvals', 800, 'Starts', 3, 'Display', 'off', 'CheckpointInterval', 0, ...
  'HybridFcn', 'none'};
options = [serial_options, {'UseParallel', true}];
[x, fval, exitflag, output] = tarvomin(@cost, [-1 -1], [1 1], serial_options{:});
expected = {x, fval, exitflag, output};
remove(file);
[x, fval, exitflag, output] = tarvomin(@cost, [-1 -1], [1 1], options{:}, 'CheckpointFile', file);
expect_same({x, fval, exitflag, without_checkpoint(output)}, expected, 'parallel with a checkpoint');
left = dir([file '.seed*']);
assert(isempty(left), 'the workers'' checkpoints are still there: %s', strjoin({left.name}, ', '));
% A checkpoint with no start done, and the first start's own checkpoint
% of a later cycle beside it, as its worker keeps it: the resumed call
% gives the same result.
worker = fullfile(folder, 'worker.mat');
remove(worker);
snapshot('start', worker, 250, fullfile(folder, 'seed.mat'));
tarvomin(@(z) snapshot(z), [-1 -1], [1 1], 'RefinementCycles', 50, 'SubdomainCycles', 8, ...
  'Resolution', 1e-8 * ([1; 1] - [-1; -1]), 'Seed', 1, 'Display', 'off', ...
  'CheckpointFile', worker, 'CheckpointInterval', 0, 'HybridFcn', 'none');
remove(file);
tarvomin(@cost, [-1 -1], [1 1], options{:}, 'CheckpointFile', file, 'OutputFcn', ...
  @(varargin) true);  % stops at 'init': the new file holds nothing done
copyfile(fullfile(folder, 'seed.mat.1'), start_file(file, 1));
counter('reset');
[x, fval, exitflag, output] = tarvomin(@(z) counter(z), [-1 -1], [1 1], options{:}, ...
  'CheckpointFile', file);
expect_same({x, fval, exitflag, without_checkpoint(output)}, expected, 'parallel resumed');
end

function finished(folder)
% Calls that end on their own in each way: the budget spent, a box of one
% point, a known point at the objective limit, the limit reached by the
% search, several starts and a local finish.
file = fullfile(folder, 'finished.mat');
rows = {
  'the budget spent',           [-1 -1], [1 1], {'HybridFcn', 'none'}
  'a box of one point',         [0.5 0.5], [0.5 0.5], {'HybridFcn', 'none'}
  'a known point at the limit', [-1 -1], [1 1], {'InitialPoints', [0.3 0.3], 'ObjectiveLimit', 0.01, 'HybridFcn', 'none'}
  'the limit reached',          [-1 -1], [1 1], {'ObjectiveLimit', 0.05, 'HybridFcn', 'none'}
  'starts and a finish',        [-1 -1], [1 1], {'Starts', 2, 'HybridFcn', @fminsearch}
};
for i = 1:size(rows, 1)
  [what, lb, ub, more] = rows{i, :};
  remove(file);
  options = [{'MaxFunEvals', 600, 'Display', 'off', 'CheckpointFile', file}, more];
  [x, fval, exitflag, output] = tarvomin(@cost, lb, ub, options{:});
  assert(exitflag == 0 || exitflag == 1, '%s: exit flag %d', what, exitflag);
  before = file_bytes(file);
  [x2, fval2, exitflag2, output2] = tarvomin(@(z) error('test:called', 'fun was called'), ...
    lb, ub, options{:});
  expect_same({x2, fval2, exitflag2, without_checkpoint(output2)}, ...
    {x, fval, exitflag, without_checkpoint(output)}, what);
  assert(output2.checkpoint.resumed && output2.checkpoint.resumedFuncCount == output.funcCount && ...
    ~output.checkpoint.resumed && output.checkpoint.resumedFuncCount == 0 && ...
    strcmp(output2.checkpoint.file, file), '%s: output.checkpoint %s, then %s', what, ...
    disp_text(output.checkpoint), disp_text(output2.checkpoint));
  assert(isequal(file_bytes(file), before), '%s: returning a finished checkpoint rewrote it', what);
end
end

function plain_fields(folder)
file = fullfile(folder, 'plain.mat');
remove(file);
% Before the first evaluation: NaN in lb's shape.
tarvomin(@cost, [-1; -1], [1; 1], 'Display', 'off', 'MaxFunEvals', 500, 'CheckpointFile', file, ...
  'OutputFcn', @(varargin) true, 'HybridFcn', 'none');
saved = load(file);
assert(isequal(saved.version, 2) && isequal(size(saved.x), [2 1]) && all(isnan(saved.x)) && ...
  isnan(saved.fval) && saved.funcCount == 0 && ~saved.finished, 'a new checkpoint holds %s', ...
  disp_text(saved));
[x, fval, ~, output] = tarvomin(@cost, [-1; -1], [1; 1], 'Display', 'off', 'MaxFunEvals', 500, ...
  'CheckpointFile', file, 'HybridFcn', 'none');
saved = load(file);
assert(isequal(saved.x, x) && isequal(saved.fval, fval) && saved.funcCount == output.funcCount && ...
  saved.finished && isa(saved.state.current, 'double'), 'the finished checkpoint holds %s', ...
  disp_text(saved));
assert(~isfile([file '.part']), 'the .part file is left');
end

function error_in_fun(folder)
file = fullfile(folder, 'error.mat');
remove(file);
lb = [-2 -2];
ub = [2 2];
options = {'MaxFunEvals', 2000, 'Display', 'off', 'CheckpointInterval', 0, 'HybridFcn', 'none'};
[x, fval, exitflag, output] = tarvomin(@cost, lb, ub, options{:});
fail_at = @(z) fail_after(z, 777);
counter('reset');
try
  tarvomin(fail_at, lb, ub, options{:}, 'CheckpointFile', file);
  error('test:noError', 'the error in fun did not reach the caller');
catch failure
  assert(strcmp(failure.identifier, 'test:failed'), 'error %s: %s', failure.identifier, ...
    failure.message);
end
saved = load(file);
assert(saved.funcCount == 700, 'the checkpoint after an error at evaluation 777 holds %d', ...
  saved.funcCount);
counter('reset');
[x2, fval2, exitflag2, output2] = tarvomin(@(z) counter(z), lb, ub, options{:}, ...
  'CheckpointFile', file);
expect_same({x2, fval2, exitflag2, without_checkpoint(output2)}, {x, fval, exitflag, output}, ...
  'after an error');
assert(output2.checkpoint.resumedFuncCount == 700 && counter('count') == output.funcCount - 700, ...
  'resumed from %d, fun called %d times of %d', output2.checkpoint.resumedFuncCount, ...
  counter('count'), output.funcCount);
end

function f = fail_after(x, n)
f = counter(x);
if counter('count') >= n
  error('test:failed', 'fun fails at evaluation %d', n);
end
end

function output_stop(folder)
% Stopped after the 4th cycle, then resumed: the same result as a call
% that never stopped, whose output functions see the cycles after the 4th.
file = fullfile(folder, 'stop.mat');
remove(file);
lb = [-2 -2 -2];
ub = [2 2 2];
options = {'MaxFunEvals', 2000, 'Display', 'off', 'HybridFcn', 'none', 'CheckpointFile', file};
[x, fval, exitflag, output] = tarvomin(@cost, lb, ub, options{1:6});
stop_at = @(z, values, state) strcmp(state, 'iter') && values.iteration == 4;
[~, ~, stopped] = tarvomin(@cost, lb, ub, options{:}, 'OutputFcn', stop_at);
assert(stopped == -1, 'the output function did not stop the call (exit flag %d)', stopped);
saved = load(file);
assert(~saved.finished && saved.funcCount == 400, 'after the stop the checkpoint holds %d, %s', ...
  saved.funcCount, disp_text(saved.finished));
seen('reset');
[x2, fval2, exitflag2, output2] = tarvomin(@cost, lb, ub, options{:}, 'OutputFcn', @seen);
expect_same({x2, fval2, exitflag2, without_checkpoint(output2)}, {x, fval, exitflag, output}, ...
  'after an output-function stop');
iterations = seen('iterations');
assert(isequal(iterations, [0, 5:output.iterations, output.iterations]), ...
  'the resumed call''s output function saw iterations %s', mat2str(iterations));
end

function default_scheme_stops(folder)
% Rows of {phase, evaluations into it}: an output function stops the call
% there (exit flag -1, checkpoint not finished); the same call without it
% goes on from the checkpoint, calls fun only for what the checkpoint does
% not hold, and returns what the call never stopped returns, bit for bit.
file = fullfile(folder, 'scheme_stop.mat');
lb = -2 * ones(1, 3);
ub = 2 * ones(1, 3);
options = {'MaxFunEvals', 6000, 'Display', 'off', 'CheckpointFile', file, 'CheckpointInterval', 0};
remove(file);
[x, fval, exitflag, output] = tarvomin(@cost, lb, ub, options{:});
output = without_checkpoint(output);
remove(file);
starts = cumsum([0, output.phases.funcCount]);
rows = {'lead', 10; 'search', 30; 'cmaes', 500; 'sweep', 150; 'bobyqa', 5; 'sbplx', 5};
for i = 1:size(rows, 1)
  at = find(strcmp({output.phases.method}, rows{i, 1}), 1);
  k = starts(at) + min(rows{i, 2}, output.phases(at).funcCount - 1);
  what = sprintf('stopped at %d in the %s phase', k, rows{i, 1});
  stop_at = @(z, values, state) strcmp(state, 'iter') && values.funccount >= k;
  [~, ~, stopped, first] = tarvomin(@cost, lb, ub, options{:}, 'OutputFcn', stop_at);
  saved = load(file);
  assert(stopped == -1 && ~saved.finished, '%s: exit flag %d, finished %d', what, stopped, saved.finished);
  counter('reset');
  [x2, fval2, exitflag2, output2] = tarvomin(@counter, lb, ub, options{:});
  expect_same({x2, fval2, exitflag2, without_checkpoint(output2)}, {x, fval, exitflag, output}, what);
  assert(counter('count') == output.funcCount - output2.checkpoint.resumedFuncCount && ...
    output2.checkpoint.resumedFuncCount <= first.funcCount, ...
    '%s: fun ran %d times after a checkpoint of %d', what, counter('count'), ...
    output2.checkpoint.resumedFuncCount);
  remove(file);
end
end

function stall_resumes(folder)
% A call with the stall rule stopped by an output function in its lead,
% its search or its CMA-ES, then resumed without it: the rule counts from
% where it stood in the checkpoint, so the call stalls where the call
% never stopped stalls (exit flag 3), bit for bit.
file = fullfile(folder, 'stall.mat');
lb = -2 * ones(1, 3);
ub = 2 * ones(1, 3);
options = {'MaxFunEvals', 8000, 'Display', 'off', 'MaxStallEvaluations', 2500, 'CheckpointFile', file, ...
  'CheckpointInterval', 0};
remove(file);
[x, fval, exitflag, output] = tarvomin(@cost, lb, ub, options{:});
output = without_checkpoint(output);
assert(exitflag == 3 && output.funcCount < 8000, 'the stall rule did not end the call: exit flag %d', ...
  exitflag);
for k = [30, 45, 500, 2000]
  remove(file);
  what = sprintf('stopped at %d', k);
  [~, ~, stopped] = tarvomin(@cost, lb, ub, options{:}, 'OutputFcn', ...
    @(z, values, state) strcmp(state, 'iter') && values.funccount >= k);
  assert(stopped == -1, '%s: exit flag %d', what, stopped);
  [x2, fval2, exitflag2, output2] = tarvomin(@cost, lb, ub, options{:});
  expect_same({x2, fval2, exitflag2, without_checkpoint(output2)}, {x, fval, exitflag, output}, what);
end
remove(file);
end

function stop = seen(x, values, state) %#ok<INUSL>
persistent iterations
if ischar(x)
  if strcmp(x, 'reset')
    iterations = [];
  end
  stop = iterations;
  return;
end
iterations(end + 1) = values.iteration;
stop = false;
end

function time_limit(folder)
% A call past MaxTime, in the search or in a start after the first, then
% the call resumed without a limit: the result of the call never stopped.
file = fullfile(folder, 'time.mat');
lb = [-2 -2];
ub = [2 2];
rows = {
  'one start',                 0.6, {'HybridFcn', 'none'}
  'starts and a finish',       2.5, {'Starts', 3, 'HybridFcn', @fminsearch}
};
for i = 1:size(rows, 1)
  [what, limit, more] = rows{i, :};
  remove(file);
  options = [{'MaxFunEvals', 1000, 'Display', 'off'}, more];
  [x, fval, exitflag, output] = tarvomin(@cost, lb, ub, options{:});
  [~, ~, timed] = tarvomin(@pause_then_cost, lb, ub, options{:}, 'MaxTime', limit, ...
    'CheckpointFile', file, 'CheckpointInterval', 0);
  assert(timed == -5, '%s: exit flag %d, not -5', what, timed);
  saved = load(file);
  assert(~saved.finished, '%s: the checkpoint of a call past MaxTime says it finished', what);
  printf('    %s: MaxTime passed with %d evaluations kept\n', what, saved.funcCount);
  counter('reset');
  [x2, fval2, exitflag2, output2] = tarvomin(@(z) counter(z), lb, ub, options{:}, ...
    'CheckpointFile', file);
  expect_same({x2, fval2, exitflag2, without_checkpoint(output2)}, {x, fval, exitflag, output}, ...
    [what ' after MaxTime']);
  assert(output2.checkpoint.resumed && output2.checkpoint.resumedFuncCount == saved.funcCount && ...
    counter('count') == output.funcCount - saved.funcCount, ...
    '%s: resumed from %d evaluations, the file held %d; fun called %d times of %d', what, ...
    output2.checkpoint.resumedFuncCount, saved.funcCount, counter('count'), output.funcCount);
end
end

function f = pause_then_cost(x)
pause(0.002);
f = cost(x);
end

function mismatches(folder)
file = fullfile(folder, 'mismatch.mat');
remove(file);
lb = [-1 -1];
ub = [1 1];
base = {'MaxFunEvals', 400, 'Display', 'off', 'CheckpointFile', file, 'OutputFcn', ...
  @(z, values, state) strcmp(state, 'iter') && values.iteration == 2, 'HybridFcn', 'none'};
tarvomin(@cost, lb, ub, base{:});
before = file_bytes(file);
rows = {
  {[-1 -0.5], ub, {}}, 'other bounds (lb)'
  {lb, [1 2], {}}, 'other bounds (ub)'
  {lb', ub', {}}, 'bounds of another shape'
  {lb, ub, {'MaxFunEvals', 500}}, 'MaxFunctionEvaluations 400, not 500'
  {lb, ub, {'RefinementCycles', 20}}, 'RefinementCycles 50, not 20'
  {lb, ub, {'SubdomainCycles', 3}}, 'SubdomainCycles 4, not 3'
  {lb, ub, {'Resolution', 1e-6}}, 'another resolution (Resolution)'
  {lb, ub, {'Seed', 3}}, 'Seed 1, not 3'
  {lb, ub, {'Starts', 2}}, 'Starts 1, not 2'
  {lb, ub, {'ObjectiveLimit', 0.5}}, 'ObjectiveLimit -Inf, not 0.5'
  {lb, ub, {'HybridFcn', @fminsearch}}, 'another local finish (HybridFcn)'
  {lb, ub, {'InitialPoints', [0 0]}}, 'other known points (InitialPoints)'
};
for i = 1:size(rows, 1)
  [bounds_and_options, named] = rows{i, :};
  [l, u, more] = bounds_and_options{:};
  options = base;
  for j = 1:2:numel(more)
    k = find(strcmp(options(1:2:end), more{j}));
    if isempty(k)
      options = [options, more(j:j + 1)]; %#ok<AGROW>
    else
      options{2 * k} = more{j + 1};
    end
  end
  tarvomin_test_expect_failure(named, @() tarvomin(@cost, l, u, options{:}), ...
    'tarvomin:checkpointMismatch', ['was written for ' regexptranslate('escape', named)]);
  assert(isequal(file_bytes(file), before), '%s: the refused checkpoint was changed', named);
end
% What may differ: MaxTime, Display, output functions, the interval.
[~, ~, ~, output] = tarvomin(@cost, lb, ub, base{[1 2 5 6 9 10]}, 'MaxTime', 100, 'Display', 'final', ...
  'CheckpointInterval', 0);
assert(output.checkpoint.resumed, 'a call with another MaxTime or Display did not resume');
end

function bad_files(folder)
file = fullfile(folder, 'bad.mat');
good = fullfile(folder, 'good.mat');
remove(good);
tarvomin(@cost, [-1 -1], [1 1], 'MaxFunEvals', 400, 'Display', 'off', 'CheckpointFile', good, ...
  'OutputFcn', @(z, values, state) strcmp(state, 'iter') && values.iteration == 2, 'HybridFcn', 'none');
good_bytes = file_bytes(good);
saved = load(good);
newer = saved;
newer.version = 3;
damaged_state = saved;
damaged_state.state.current.bytes(40) = bitxor(damaged_state.state.current.bytes(40), 1);
no_state = rmfield(saved, 'state');
wrong_point = saved;
wrong_point.state.current.x = [1 2 3];
wrong_counts = saved;
wrong_counts.state.current.counts(1) = NaN;
rows = {
  'a MAT-file of other variables', @() save_struct(file, struct('a', 1, 'b', 'text')), ...
    'is not a checkpoint of tarvomin'
  'a text file', @() write_text(file, sprintf('1 2 3\n4 5 6\n')), 'cannot be read as a MAT-file'
  'an empty file', @() write_text(file, ''), 'cannot be read as a MAT-file'
  'a truncated checkpoint', @() write_bytes(file, good_bytes(1:floor(end / 2))), ...
    'cannot be read as a MAT-file'
  'a checkpoint with a changed byte', @() write_bytes(file, flip_byte(good_bytes, 300)), ''
  'a checkpoint of a newer format', @() save_struct(file, newer), 'newer version of tarvomin'
  'a checkpoint whose search state is damaged', @() save_struct(file, damaged_state), ...
    'search state is damaged'
  'a checkpoint without its state', @() save_struct(file, no_state), 'is damaged'
  'a checkpoint whose best point has the wrong size', @() save_struct(file, wrong_point), ...
    'of the wrong kind'
  'a checkpoint whose evaluation count is NaN', @() save_struct(file, wrong_counts), ...
    'cannot be resumed: its search state is damaged'
  'a folder', @() mkdir(file), 'is a folder'
};
for i = 1:size(rows, 1)
  [what, make, pattern] = rows{i, :};
  remove(file);
  make();
  before = file_bytes(file);
  counter('reset');
  failure = tarvomin_test_expect_failure(what, @() tarvomin(@(z) counter(z), [-1 -1], [1 1], ...
    'MaxFunEvals', 400, 'Display', 'off', 'CheckpointFile', file, 'HybridFcn', 'none'), 'tarvomin:badCheckpoint', ...
    regexptranslate('escape', pattern));
  assert(~isempty(strfind(failure.message, file)), '%s: the message "%s" does not name the file', ...
    what, failure.message);
  assert(isequal(file_bytes(file), before) && counter('count') == 0 && ~isfile([file '.part']), ...
    '%s: the file was changed, or fun was called %d times', what, counter('count'));
end
remove(file);
assert(isequal(file_bytes(good), good_bytes), 'the good checkpoint was changed');
end

function unwritable(folder)
missing = fullfile(folder, 'no such folder', 'c.mat');
counter('reset');
failure = tarvomin_test_expect_failure('no such folder', @() tarvomin(@(z) counter(z), [-1 -1], ...
  [1 1], 'Display', 'off', 'CheckpointFile', missing, 'HybridFcn', 'none'), 'tarvomin:checkpointUnwritable', ...
  'No such file or directory');
assert(~isempty(strfind(failure.message, missing)) && counter('count') == 0, ...
  'the message "%s" does not name the file, or fun ran %d times', failure.message, counter('count'));
% A checkpoint to go on from whose folder takes no new file (here its .part
% is taken by a folder): refused before fun runs, the checkpoint intact.
file = fullfile(folder, 'blocked.mat');
remove(file);
options = {'MaxFunEvals', 400, 'Display', 'off', 'CheckpointFile', file, 'HybridFcn', 'none'};
tarvomin(@cost, [-1 -1], [1 1], options{:}, 'OutputFcn', ...
  @(z, values, state) strcmp(state, 'iter') && values.iteration == 2);
before = file_bytes(file);
mkdir([file '.part']);
counter('reset');
failure = tarvomin_test_expect_failure('a resumed call', @() tarvomin(@(z) counter(z), [-1 -1], ...
  [1 1], options{:}), 'tarvomin:checkpointUnwritable', 'blocked\.mat\.part');
rmdir([file '.part']);
assert(counter('count') == 0 && isequal(file_bytes(file), before), ...
  'fun ran %d times, or the checkpoint changed (%s)', counter('count'), failure.message);
end

% --- Resuming everywhere -------------------------------------------------

function [resumed_from, expected_output, at] = expect_resumes(folder, lb, ub, options, least)
% The call without a checkpoint; the same call with one, written at every
% cycle, whose file is copied at evaluations spread over the call; and a
% call resumed from each copy, which must return the first call's result
% and call fun only for the evaluations the copy does not hold. The copies
% must hold at least `least` (default 4) different counts.
if nargin < 5
  least = 4;
end
options = [options, {'Display', 'off'}];
[x, fval, exitflag, output] = tarvomin(@cost, lb, ub, options{:});
expected = {x, fval, exitflag, output};
expected_output = output;
file = fullfile(folder, 'run.mat');
remove(file);
copies = fullfile(folder, 'copy.mat');
at = unique(round(linspace(1, output.funcCount, 9)));
snapshot('start', file, at, copies);
[x, fval, exitflag, output] = tarvomin(@(z) snapshot(z), lb, ub, options{:}, ...
  'CheckpointFile', file, 'CheckpointInterval', 0);
expect_same({x, fval, exitflag, without_checkpoint(output)}, expected, 'with a checkpoint');
resumed_from = [];
for k = 1:numel(at)
  copy = sprintf('%s.%d', copies, k);
  counter('reset');
  [x, fval, exitflag, output] = tarvomin(@(z) counter(z), lb, ub, options{:}, ...
    'CheckpointFile', copy);
  what = sprintf('resumed from the copy at evaluation %d', at(k));
  expect_same({x, fval, exitflag, without_checkpoint(output)}, expected, what);
  report = output.checkpoint;
  assert(report.resumed && counter('count') == output.funcCount - report.resumedFuncCount && ...
    report.resumedFuncCount <= at(k), '%s: resumed from %d evaluations, fun called %d times of %d', ...
    what, report.resumedFuncCount, counter('count'), output.funcCount);
  resumed_from(end + 1) = report.resumedFuncCount; %#ok<AGROW>
end
assert(numel(unique(resumed_from)) >= least, 'the copies held only %s evaluations', ...
  mat2str(unique(resumed_from)));
end

function f = snapshot(x, file, at, copies)
% A cost that copies the checkpoint file at the evaluations in `at` (the
% k-th copy to copies.k); snapshot('start', file, at, copies) sets it up.
persistent state
if ischar(x)
  state = struct('file', file, 'at', at, 'copies', copies, 'count', 0);
  return;
end
state.count = state.count + 1;
k = find(state.at == state.count, 1);
if ~isempty(k)
  copyfile(state.file, sprintf('%s.%d', state.copies, k));
end
f = cost(x);
end

function f = counter(x)
% The cost, counting its calls; counter('reset') and counter('count').
persistent count
if isempty(count)
  count = 0;
end
if ischar(x)
  if strcmp(x, 'reset')
    count = 0;
  end
  f = count;
  return;
end
count = count + 1;
f = cost(x);
end

function expect_same(got, expected, what)
% Every result bit for bit: the doubles by their bit patterns, so that a
% last-bit difference and -0 count, and NaN equals NaN.
assert(isequal(bits_of(got), bits_of(expected)), '%s: the result differs:\n%s\nnot\n%s', what, ...
  disp_text(got), disp_text(expected));
end

function value = bits_of(value)
if isa(value, 'double')
  value = {size(value), num2hex(value(:))};
elseif iscell(value)
  value = cellfun(@bits_of, value, 'UniformOutput', false);
elseif isstruct(value)
  names = fieldnames(value);
  value = [names(:)'; cellfun(@(name) bits_of({value.(name)}), names(:)', 'UniformOutput', false)];
end
end

function output = without_checkpoint(output)
assert(isfield(output, 'checkpoint'), 'output has no checkpoint field');
output = rmfield(output, 'checkpoint');
end

function file = start_file(file, seed)
file = sprintf('%s.seed%d', make_absolute_filename(file), seed);
end

function text = disp_text(value)
text = strtrim(evalc('disp(value)'));
end

function remove(file)
if isfolder(file)
  rmdir(file, 's');
elseif isfile(file)
  delete(file);
end
end

function bytes = file_bytes(file)
bytes = [];
if isfile(file)
  bytes = tarvomex_test_read_bytes(file);
end
end

function bytes = flip_byte(bytes, k)
bytes(k) = bitxor(bytes(k), 255);
end

function save_struct(file, contents) %#ok<INUSD>
save('-v7', file, '-struct', 'contents');
end

function write_text(file, text)
handle = fopen(file, 'w');
fwrite(handle, text);
fclose(handle);
end

function write_bytes(file, bytes)
handle = fopen(file, 'w');
fwrite(handle, bytes, 'uint8');
fclose(handle);
end
