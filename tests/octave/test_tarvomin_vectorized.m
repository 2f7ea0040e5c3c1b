function test_tarvomin_vectorized()
% tarvomin's UseVectorized: fun takes one point per row and returns one
% cost per row; the starts advance in step, one call per step with the
% points of every start still running. Everything the caller gets is what
% the same call with a fun of one point gives, bit for bit.
tarvomin_test_setup();
tarvomex_test_run('tarvomin vectorized', {
  'the same search as one point per call, bit for bit, with the rows of every running start', @same_search
  'costs as a row or a column, of another numeric class, NaN and Inf among them', @cost_forms
  'Starts 1: Display iter and output functions see what they see without it', @one_start_progress
  'several starts: a line and an output-function iteration per start once all have ended', @many_starts_progress
  'an output function stops a single start in step as it stops it alone', @output_stop
  'MaxTime ends every start still running after the call of fun past it', @time_limit
  'the local finish calls fun one row at a time', @local_finish
  'known points and a box of one point: one row at a time, the same results', @one_row_steps
});
% (UseParallel with UseVectorized is tested with the other parallel starts,
% in test_tarvomin_starts.m.)
end

function r = search(fun, lb, ub, varargin)
% The search alone unless the options name a HybridFcn.
options = tarvomin_test_alone(varargin);
[x, fval, exitflag, output] = tarvomin(fun, lb, ub, options{:});
r = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output);
end

function [text, r] = captured(fun, lb, ub, varargin)
text = evalc('r = search(fun, lb, ub, varargin{:});');
end

function assert_same(got, expected, what)
assert(isequaln(got, expected), ['%s: vectorised cost %.17g at %s after %d evaluations (exit flag %d), ' ...
  'one point per call %.17g at %s after %d (%d); output.starts\n%s\nexpected\n%s'], what, got.fval, ...
  mat2str(got.x(:)', 17), got.output.funcCount, got.exitflag, expected.fval, mat2str(expected.x(:)', 17), ...
  expected.output.funcCount, expected.exitflag, mat2str(got.output.starts, 17), ...
  mat2str(expected.output.starts, 17));
end

function rows = problems()
% Rows of {what, lb, ub, options, starts}: a budget spent in part-cycles,
% an objective limit that some starts reach early (they leave the batch),
% restarts on a coarse resolution, 2-by-2 and column bounds.
rows = {
  'a budget, row bounds', [-1 -2 -1], [2 1 3], {'MaxFunEvals', 301, 'Seed', 5}, 1
  'a budget, four starts', [-1 -2 -1], [2 1 3], {'MaxFunEvals', 301, 'Seed', 5}, 4
  'a limit some starts reach, 2-by-2 bounds', -ones(2, 2), ones(2, 2), ...
    {'ObjectiveLimit', 0.56, 'RefinementCycles', 20, 'SubdomainCycles', 8, 'Seed', 40}, 5
  'restarts, column bounds', -ones(4, 1), ones(4, 1), ...
    {'SubdomainCycles', 12, 'RefinementCycles', 6, 'Resolution', 0.2, 'Seed', 9}, 3
};
end

function same_search()
rows = problems();
for i = 1:size(rows, 1)
  [what, lb, ub, options, k] = rows{i, :};
  tarvomin_test_log('start', @tarvomex_test_sphere);
  expected = search(@(x) tarvomin_test_log('fun', x), lb, ub, options{:}, 'Starts', k, 'Display', 'off');
  points = tarvomin_test_log().fun;
  tarvomin_test_rows_log('start', @tarvomin_test_rows_sphere);
  got = search(@(X) tarvomin_test_rows_log('fun', X), lb, ub, options{:}, 'Starts', k, ...
    'Display', 'off', 'UseVectorized', true);
  assert_same(got, expected, what);
  calls = tarvomin_test_rows_log();
  % Every call carries two rows for each start still running, each row a
  % point x(:)'; the rows of start s are its points in order.
  running = k;
  per_start = cell(1, k);
  for c = 1:numel(calls)
    X = calls{c};
    assert(isa(X, 'double') && size(X, 2) == numel(lb) && mod(size(X, 1), 2) == 0 && ...
      size(X, 1) <= 2 * running, '%s: call %d got a %s %s', what, c, mat2str(size(X)), class(X));
    running = size(X, 1) / 2;
    active = find(cellfun(@numel, per_start) < expected.output.starts(:, 3)' * numel(lb));
    assert(numel(active) == running, '%s: call %d carries %d starts, %d are still running', what, ...
      c, running, numel(active));
    for j = 1:running
      per_start{active(j)} = [per_start{active(j)}, reshape(X(2 * j - 1:2 * j, :)', 1, [])];
    end
  end
  flat = cellfun(@(p) p(:)', points, 'UniformOutput', false);
  assert(isequal([per_start{:}], [flat{:}]), '%s: the rows are not the points of the starts alone', what);
end
end

function cost_forms()
lb = [-1 -2 -1];
ub = [2 1 3];
centre = [0.3 -0.2 1];
one = @(x) 0.5 + sum((x - centre) .^ 2);
rows_of = @(X) 0.5 + sum((X - centre) .^ 2, 2);
% Some points cost NaN, some Inf: costs like any other.
odd = @(f, x) f + (x(1) > 1.5) * NaN + (x(2) < -1.8) * Inf;
forms = {
  'a row of costs', one, @(X) rows_of(X)'
  'single costs', @(x) single(one(x)), @(X) single(rows_of(X))
  'int32 costs', @(x) int32(10 * one(x)), @(X) int32(10 * rows_of(X))
  'NaN and Inf among the costs', @(x) odd(one(x), x), @(X) arrayfun(@(r) odd(rows_of(X(r, :)), X(r, :)), (1:size(X, 1))')
};
for i = 1:size(forms, 1)
  [what, scalar, vectorised] = forms{i, :};
  for k = [1 3]
    options = {'MaxFunEvals', 400, 'Seed', 2, 'Starts', k, 'Display', 'off'};
    expected = search(scalar, lb, ub, options{:});
    got = search(vectorised, lb, ub, options{:}, 'UseVectorized', true);
    assert_same(got, expected, sprintf('%s, %d starts', what, k));
  end
end
end

function one_start_progress()
lb = [-1 -2 -1];
ub = [2 1 3];
% Ten cycles: the display shows every one, however long they take.
options = {'MaxFunEvals', 200, 'RefinementCycles', 10, 'Display', 'iter', 'OutputFcn', @tarvomin_test_record};
forget_calls();
[text, expected] = captured(@tarvomex_test_sphere, lb, ub, options{:});
expected_calls = tarvomin_test_take_calls();
[got_text, got] = captured(@tarvomin_test_rows_sphere, lb, ub, options{:}, 'UseVectorized', true);
got_calls = tarvomin_test_take_calls();
assert_same(got, expected, 'Display iter');
assert(strcmp(got_text, text), 'it printed\n%s\nwithout UseVectorized\n%s', got_text, text);
assert(isequaln(got_calls, expected_calls), 'the output function saw %d calls, without UseVectorized %d', ...
  numel(got_calls), numel(expected_calls));
end

function many_starts_progress()
lb = [-1 -2 -1];
ub = [2 1 3];
options = {'MaxFunEvals', 300, 'Starts', 4, 'Seed', 6, 'Display', 'iter', 'OutputFcn', @tarvomin_test_record};
forget_calls();
[text, got] = captured(@tarvomin_test_rows_sphere, lb, ub, options{:}, 'UseVectorized', true);
calls = tarvomin_test_take_calls();
lines = strsplit(text, "\n");
expected = {sprintf('%10s %12s %12s %16s %9s', 'start', 'seed', 'f-count', 'best f(x)', 'exitflag')};
starts = got.output.starts;
for k = 1:4
  expected{end + 1} = sprintf('%10d %12d %12d %16.8g %9d', k, starts(k, [1 3 2 4])); %#ok<AGROW>
end
assert(isequal(lines(1:5), expected), 'Display iter printed\n%s', text);
states = {calls.state};
assert(isequal(states, [{'init'}, repmat({'iter'}, 1, 4), {'done'}]), 'output function states: %s', ...
  strjoin(states, ' '));
values = [calls(2:5).values];
assert(isequal([values.iteration], 1:4) && isequal([values.funccount], cumsum(starts(:, 3))'), ...
  'the iterations are not one per start: %s', mat2str([[values.iteration]; [values.funccount]]));
assert(isequal(calls(end).x, got.x) && calls(end).values.fval == got.fval, 'done does not see the result');
end

function forget_calls()
global tarvomin_test_calls
tarvomin_test_calls = {};
end

function output_stop()
lb = [-1 -2 -1];
ub = [2 1 3];
enough = @(x, values, state) strcmp(state, 'iter') && values.iteration >= 3;
options = {'MaxFunEvals', 2000, 'RefinementCycles', 10, 'Display', 'off', 'OutputFcn', enough};
expected = search(@tarvomex_test_sphere, lb, ub, options{:});
got = search(@tarvomin_test_rows_sphere, lb, ub, options{:}, 'UseVectorized', true);
assert(expected.exitflag == -1 && expected.output.iterations == 3, 'the reference did not stop at cycle 3');
assert_same(got, expected, 'an output function stop');
end

function time_limit()
lb = -ones(1, 3);
ub = ones(1, 3);
slow = @(X) pause_then(0.002, tarvomin_test_rows_sphere(X));
started = tic();
got = search(slow, lb, ub, 'MaxFunEvals', 1e6, 'RefinementCycles', 10, 'Starts', 4, 'MaxTime', 0.3, ...
  'Display', 'off', 'UseVectorized', true);
took = toc(started);
assert(got.exitflag == -5 && all(got.output.starts(:, 4) == -5), 'exit flags %s', ...
  mat2str(got.output.starts(:, 4)'));
% Checked after every call of fun, which carries two points of every start:
% all of them ended after the same call.
counts = got.output.starts(:, 3);
assert(all(counts == counts(1)) && mod(counts(1), 2) == 0 && counts(1) > 0 && ...
  got.output.funcCount == sum(counts), 'evaluations per start %s', mat2str(counts'));
assert(took < 60, 'the call took %.2f s for a limit of 0.3 s', took);
end

function f = pause_then(seconds, f)
pause(seconds);
end

function local_finish()
lb = [-1 -2 -1];
ub = [2 1 3];
options = {'MaxFunEvals', 600, 'HybridFcn', @fminsearch, 'Display', 'off', 'Starts', 2};
expected = search(@tarvomex_test_sphere, lb, ub, options{:});
tarvomin_test_rows_log('start', @tarvomin_test_rows_sphere);
got = search(@(X) tarvomin_test_rows_log('fun', X), lb, ub, options{:}, 'UseVectorized', true);
assert_same(got, expected, 'with fminsearch');
calls = tarvomin_test_rows_log();
rows = cellfun(@(X) size(X, 1), calls);
global_calls = sum(expected.output.starts(:, 3)) / 4;  % both starts in step, 4 rows a call
assert(all(rows(1:global_calls) == 4) && all(rows(global_calls + 1:end) == 1) && ...
  numel(rows) - global_calls == expected.output.hybrid.funcCount, ...
  'rows per call: %s', mat2str(rows));
end

function one_row_steps()
lb = [-1 -2 -1];
ub = [2 1 3];
cases = {
  'known points', lb, ub, {'InitialPoints', [0 0 0; 0.1 -0.2 0.3], 'MaxFunEvals', 300, 'Starts', 2}
  'a box of one point', [0.5 0.5 0.5], [0.5 0.5 0.5], {}
};
for i = 1:size(cases, 1)
  [what, lo, hi, options] = cases{i, :};
  expected = search(@tarvomex_test_sphere, lo, hi, options{:}, 'Display', 'off');
  tarvomin_test_rows_log('start', @tarvomin_test_rows_sphere);
  got = search(@(X) tarvomin_test_rows_log('fun', X), lo, hi, options{:}, 'Display', 'off', ...
    'UseVectorized', true);
  assert_same(got, expected, what);
  calls = tarvomin_test_rows_log();
  known = 1;  % the box's one point
  if ~isempty(options)
    known = size(options{2}, 1);
  end
  assert(all(cellfun(@(X) isequal(size(X), [1 3]), calls(1:known))), ...
    '%s: the first calls got %s', what, mat2str(cellfun(@(X) size(X, 1), calls(1:known))));
end
end
