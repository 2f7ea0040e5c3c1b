function test_tarvomin_hybrid()
% tarvomin's HybridFcn: a local fminsearch from the best point of the
% global search, inside the budget, inside the box, on the scaled problem;
% its result taken only when it is better, and skipped when the search had
% no reason to go on.
tarvomin_test_setup();
tarvomex_test_run('tarvomin hybrid', {
  'every form of HybridFcn runs the same local search; [] runs none', @forms
  'the budget is never exceeded and every evaluation is counted', @budgets
  'the local search asks only for points inside the box, in lb''s shape', @inside_box
  'x and fval come from the local search only when it lowered the cost', @improvement
  'the local finish keeps its precision at large coordinates', @large_coordinates
  'fminsearch options of the cell form are honoured', @local_options
  'the local finish is skipped when the search had ended for good, or has nothing to do', @skipped
  'the local finish goes on from a search that found no finite cost', @not_finite_start
  'output functions see the local finish in done, and Display final reports it', @progress
  'an error in the local search reaches the caller and leaves nothing behind', @local_failures
});
end

function [r, calls] = counted(cost, lb, ub, varargin)
% The search with a fun that records its points; calls is their number.
tarvomin_test_log('start', cost);
r = tarvomin_test_quiet_search(@(x) tarvomin_test_log('fun', x), lb, ub, varargin{:});
calls = numel(tarvomin_test_log().fun);
end

function share = global_share(budget)
% What the global search of a budget is given: 70%, at least two.
share = max(2, budget - round(0.3 * budget));
end

function forms()
lb = [-1 -2 -1];
ub = [2 1 3];
base = {'MaxFunEvals', 600, 'Seed', 3};
expected = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, base{:}, 'HybridFcn', @fminsearch);
assert(isfield(expected.output, 'hybrid') && strcmp(expected.output.hybrid.method, 'fminsearch') && ...
  expected.output.hybrid.funcCount > 0, 'no local search ran');
assert(isequal(fieldnames(expected.output.hybrid)', {'method', 'funcCount', 'fval', 'improved', 'message'}), ...
  'output.hybrid has the fields %s', strjoin(fieldnames(expected.output.hybrid)', ', '));
others = {'fminsearch', {@fminsearch}, {'fminsearch'}, {@fminsearch, optimset()}, ...
  {@fminsearch, struct()}, {'fminsearch', optimset('Display', 'off')}};
for i = 1:numel(others)
  got = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, base{:}, 'HybridFcn', others{i});
  assert(isequal(got, expected), 'HybridFcn form %d gave cost %.17g after %d evaluations; @fminsearch %.17g after %d', ...
    i, got.fval, got.output.funcCount, expected.fval, expected.output.funcCount);
end
plain = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, base{:});
none = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, base{:}, 'HybridFcn', []);
assert(isequal(none, plain) && ~isfield(none.output, 'hybrid'), 'HybridFcn [] is not the search without one');
end

function budgets()
lb = [-1 -2 -1];
ub = [2 1 3];
% Rows of {options}: budgets from the smallest on, several starts, and
% cycles without a budget (the local search then has 200 evaluations per
% variable).
rows = {
  {'MaxFunEvals', 2}
  {'MaxFunEvals', 3}
  {'MaxFunEvals', 7}
  {'MaxFunEvals', 20}
  {'MaxFunEvals', 99}
  {'MaxFunEvals', 100}
  {'MaxFunEvals', 1001}
  {'MaxFunEvals', 5000, 'RefinementCycles', 7}
  {'MaxFunEvals', 400, 'Starts', 3}
  {'MaxFunEvals', 31, 'Starts', 2}
  {'SubdomainCycles', 3, 'RefinementCycles', 5}
};
for i = 1:numel(rows)
  options = rows{i};
  what = strjoin(cellfun(@num2str, options, 'UniformOutput', false), ' ');
  [got, calls] = counted(@tarvomex_test_sphere, lb, ub, options{:}, 'HybridFcn', @fminsearch);
  starts = got.output.starts;
  local = got.output.hybrid.funcCount;
  assert(calls == got.output.funcCount && calls == sum(starts(:, 3)) + local, ...
    '%s: fun ran %d times; funcCount %d, the starts %d and the local search %d', what, calls, ...
    got.output.funcCount, sum(starts(:, 3)), local);
  [~, best] = min(starts(:, 2));
  given = struct(options{:});
  if isfield(given, 'MaxFunEvals')
    budget = given.MaxFunEvals;
    assert(starts(best, 3) + local <= budget && all(starts(:, 3) <= global_share(budget)), ...
      '%s: the best start made %d evaluations and the local search %d, beyond the budget %d', ...
      what, starts(best, 3), local, budget);
    if budget >= 100
      assert(local > 0, '%s: the local search did not run', what);
    end
  else
    assert(local > 0 && local <= 200 * numel(lb), '%s: the local search made %d evaluations', what, ...
      local);
  end
end
end

function f = boxed_cost(x, lb, ub)
% A cost that refuses any point outside the box or of another shape than
% lb: its lowest point in the box is on the bounds.
if ~isa(x, 'double') || ~isequal(size(x), size(lb)) || any(x(:) < lb(:) | x(:) > ub(:))
  error('test:outside', 'asked for %s, outside the box or not of lb''s shape', mat2str(x, 17));
end
centre = [2; 0.3; -3; 0.5; 0.1; 0.25];
f = sum((x(:) - centre) .^ 2) + 0.5;
end

function inside_box()
% 2-by-3 bounds, two variables fixed (lb = ub), the minimum beyond a bound
% of two of the others.
lb = [-1 -1 0.5; -1 0.1 -1];
ub = [1 1 0.5; 1 0.1 1];
cost = @(x) boxed_cost(x, lb, ub);
[got, calls] = counted(cost, lb, ub, 'MaxFunEvals', 2000, 'HybridFcn', @fminsearch);
points = tarvomin_test_log().fun;
assert(got.output.hybrid.funcCount > 0 && calls == got.output.funcCount, 'the local search did not run');
assert(all(cellfun(@(x) x(1, 3) == 0.5 && x(2, 2) == 0.1, points)), ...
  'a fixed variable was not at its bound in some evaluation');
assert(got.output.hybrid.improved && got.fval < got.output.starts(2), ...
  'the local search did not lower the cost %.17g', got.output.starts(2));
% The projection puts the point on the bounds exactly.
expected = [1 -1 0.5; 0.3 0.1 0.25];
assert(got.x(1, 1) == 1 && got.x(1, 2) == -1 && got.x(1, 3) == 0.5 && got.x(2, 2) == 0.1 && ...
  max(abs(got.x(:) - expected(:))) < 1e-6, 'the local search ended at %s, the lowest point is %s', ...
  mat2str(got.x, 17), mat2str(expected));
end

function improvement()
lb = [-1 -2 -1];
ub = [2 1 3];
budget = 1000;
% Rows of {what, cost, whether the local search can lower the cost}. On a
% plateau the global search reaches, nothing is lower.
rows = {
  'the sphere', @tarvomex_test_sphere, true
  'a plateau', @(x) max(tarvomex_test_sphere(x), 0.6), false
  'a constant', @(x) 3, false
};
for i = 1:size(rows, 1)
  [what, cost, lowers] = rows{i, :};
  got = tarvomin_test_quiet_search(cost, lb, ub, 'MaxFunEvals', budget, 'Seed', 2, 'HybridFcn', @fminsearch);
  alone = tarvomin_test_quiet_search(cost, lb, ub, 'MaxFunEvals', global_share(budget), 'Seed', 2);
  hybrid = got.output.hybrid;
  assert(isequal(got.output.starts, alone.output.starts), ...
    '%s: the global search is not the search with its share of the budget', what);
  assert(hybrid.funcCount > 0 && hybrid.improved == lowers, '%s: %d local evaluations, improved %d', ...
    what, hybrid.funcCount, hybrid.improved);
  if lowers
    assert(hybrid.fval < alone.fval && got.fval == hybrid.fval && cost(got.x) == got.fval && ...
      ~isequal(got.x, alone.x), '%s: returned cost %.17g (cost at x %.17g), local %.17g, global %.17g', ...
      what, got.fval, cost(got.x), hybrid.fval, alone.fval);
    assert(~isempty(strfind(hybrid.message, 'lowered its cost')), '%s: message "%s"', what, hybrid.message);
  else
    assert(isequal(got.x, alone.x) && isequal(got.fval, alone.fval) && hybrid.fval == alone.fval && ...
      got.exitflag == alone.exitflag, '%s: returned cost %.17g at %s; the global search %.17g at %s', ...
      what, got.fval, mat2str(got.x, 17), alone.fval, mat2str(alone.x, 17));
    assert(~isempty(strfind(hybrid.message, 'did not lower its cost')), '%s: message "%s"', what, ...
      hybrid.message);
  end
end
end

function large_coordinates()
% The minimum sits near 1e4 in boxes of several widths; a local search
% whose steps scaled with the coordinates (5% of 1e4) would leave the
% narrow box at once and stall on its bounds.
c = 1e4 + [0.123; -0.456; 0.789];
rows = {
  'a box of width 2000', 9e3 * ones(3, 1), 1.1e4 * ones(3, 1)
  'a box of width 2',    1e4 - ones(3, 1), 1e4 + ones(3, 1)
  'mixed ranges',        [9e3; 1e4 - 1; 0], [1.1e4; 1e4 + 1; 1e-3]
};
for i = 1:size(rows, 1)
  [what, lb, ub] = rows{i, :};
  centre = c;
  weight = ones(3, 1);
  if i == 3
    centre(3) = 2.5e-4;
    weight(3) = 1e8;
  end
  cost = @(x) sum(weight .* (x - centre) .^ 2);
  [got, calls] = counted(@(x) boxed_cost_of(cost, x, lb, ub), lb, ub, 'MaxFunEvals', 3000, ...
    'HybridFcn', @fminsearch);
  global_best = got.output.starts(2);
  assert(calls <= 3000 && got.output.hybrid.improved && got.fval <= 1e-12 && got.fval < 1e-6 * global_best, ...
    '%s: the local finish went from %.6g to %.6g in %d evaluations', what, global_best, got.fval, ...
    got.output.hybrid.funcCount);
  assert(max(abs(got.x - centre) ./ (ub - lb)) < 1e-8, '%s: ended at %s, the minimum is at %s', what, ...
    mat2str(got.x, 17), mat2str(centre, 17));
end
end

function f = boxed_cost_of(cost, x, lb, ub)
if any(x(:) < lb(:) | x(:) > ub(:))
  error('test:outside', 'asked for %s, outside the box', mat2str(x, 17));
end
f = cost(x);
end

function local_options()
lb = [-1 -2 -1];
ub = [2 1 3];
base = {'MaxFunEvals', 2000, 'Seed', 3};
plain = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, base{:}, 'HybridFcn', @fminsearch);
assert(plain.output.hybrid.funcCount > 100, 'the local search made only %d evaluations', ...
  plain.output.hybrid.funcCount);
% Rows of {what, optimset options, check of the local evaluations made}.
rows = {
  'MaxFunEvals 30', optimset('MaxFunEvals', 30), @(n) n > 0 && n <= 30
  'MaxIter 5',      optimset('MaxIter', 5), @(n) n > 0 && n < plain.output.hybrid.funcCount
};
failures = {};
for i = 1:size(rows, 1)
  [what, options, check] = rows{i, :};
  [got, calls] = counted(@tarvomex_test_sphere, lb, ub, base{:}, 'HybridFcn', {@fminsearch, options});
  local = got.output.hybrid.funcCount;
  if ~(check(local) && calls == got.output.funcCount)
    failures{end + 1} = sprintf('%s: the local search made %d evaluations (without options %d)', what, ...
      local, plain.output.hybrid.funcCount); %#ok<AGROW>
  end
  % The global search is the same whatever the local options.
  if ~isequal(got.output.starts, plain.output.starts)
    failures{end + 1} = sprintf('%s: the global search changed', what); %#ok<AGROW>
  end
end
assert(isempty(failures), '%s', strjoin(failures, '; '));
end

function f = slow_sphere(x)
pause(1e-3);
f = tarvomex_test_sphere(x);
end

function skipped()
lb = [-1 -2 -1];
ub = [2 1 3];
% Rows of {what, cost, lb, ub, options, exit flag, message pattern}.
rows = {
  'the objective limit was reached', @tarvomex_test_sphere, lb, ub, {'ObjectiveLimit', 0.6}, 1, ...
    'objective limit was reached'
  'an output function stopped', @tarvomex_test_sphere, lb, ub, ...
    {'OutputFcn', @(x, v, s) strcmp(s, 'iter') && v.iteration == 2}, -1, 'output function had stopped'
  'a plot function stopped', @tarvomex_test_sphere, lb, ub, ...
    {'PlotFcn', @(x, v, s) strcmp(s, 'iter')}, -1, 'output function had stopped'
  'the time limit passed', @slow_sphere, lb, ub, ...
    {'MaxTime', 0.05, 'RefinementCycles', 5, 'SubdomainCycles', intmax('int32')}, -5, 'time limit'
  'every variable fixed', @tarvomex_test_sphere, ub, ub, {}, 0, 'nothing left to improve'
  'no budget left', @tarvomex_test_sphere, lb, ub, {'MaxFunEvals', 2}, 0, 'no budget left'
};
for i = 1:size(rows, 1)
  [what, cost, lo, hi, options, exitflag, pattern] = rows{i, :};
  [got, calls] = counted(cost, lo, hi, struct('MaxFunEvals', 1000), options{:}, 'HybridFcn', @fminsearch);
  hybrid = got.output.hybrid;
  assert(got.exitflag == exitflag && calls == sum(got.output.starts(:, 3)) && ...
    calls == got.output.funcCount && hybrid.funcCount == 0 && ~hybrid.improved && ...
    isequaln(hybrid.fval, got.fval), ['%s: exit flag %d, fun ran %d times, the starts made %d, ' ...
    'the local search %d (improved %d)'], what, got.exitflag, calls, sum(got.output.starts(:, 3)), ...
    hybrid.funcCount, hybrid.improved);
  assert(strncmp(hybrid.message, 'Not run', 7) && ~isempty(strfind(hybrid.message, pattern)), ...
    '%s: message "%s"', what, hybrid.message);
end
end

function not_finite_start()
% A global search whose best cost is NaN or Inf is no reason to skip the
% finish (it was skipped, and the call ended with NaN or Inf): fminsearch
% goes on from its best point, here through the costs fun gives once the
% search's 700 evaluations are done. With no finite cost anywhere it still
% runs, and the call fails with exit flag -2.
lb = [-1 -2 -1];
ub = [2 1 3];
rows = {
  'NaN in the search', NaN, 700, 0
  'Inf in the search', Inf, 700, 0
  'NaN throughout', NaN, Inf, -2
};
for i = 1:size(rows, 1)
  [what, value, calls_of_value, exitflag] = rows{i, :};
  tarvomin_test_log('start', @tarvomex_test_sphere);
  fun = @(x) value_first(x, calls_of_value, value);
  [x, fval, flag, output] = tarvomin(fun, lb, ub, 'MaxFunEvals', 1000, 'HybridFcn', @fminsearch, ...
    'Display', 'off');
  hybrid = output.hybrid;
  assert(flag == exitflag && isequaln(output.starts(2), value) && hybrid.funcCount == 300 && ...
    hybrid.improved == (exitflag == 0) && isequaln(fval, hybrid.fval) && ...
    (exitflag ~= 0 || fval == tarvomex_test_sphere(x)), ...
    '%s: exit flag %d, cost %g (the search''s %g), the local search made %d: %s', what, flag, fval, ...
    output.starts(2), hybrid.funcCount, hybrid.message);
end
end

function f = value_first(x, count, value)
% value for fun's first count calls, the recorded cost after them.
f = tarvomin_test_log('fun', x);
if numel(tarvomin_test_log().fun) <= count
  f = value;
end
end

function progress()
global tarvomin_test_calls
tarvomin_test_calls = {};
lb = [-1 -2 -1];
ub = [2 1 3];
text = evalc(['[x, fval, exitflag, output] = tarvomin(@tarvomex_test_sphere, lb, ub, ' ...
  '''MaxFunEvals'', 1000, ''HybridFcn'', @fminsearch, ''OutputFcn'', @tarvomin_test_record);']);
calls = [tarvomin_test_calls{:}];
done = calls(end);
assert(strcmp(done.state, 'done') && isequal(done.x, x) && done.values.fval == fval && ...
  done.values.funccount == output.funcCount && output.hybrid.improved, ...
  'done gave cost %.17g after %d evaluations; the search returned %.17g after %d', ...
  done.values.fval, done.values.funccount, fval, output.funcCount);
% One report per cycle of the search, then fminsearch's every 0.25% of the
% budget (every 2 evaluations of 1000) and at its end, each with the
% call's count.
iters = [calls(2:end - 1).values];
searched = strcmp({iters.phase}, 'search');
local = strcmp({iters.phase}, 'fminsearch');
assert(nnz(searched) == output.iterations && all([iters(searched).funccount] <= sum(output.starts(:, 3))) && ...
  all(searched | local) && nnz(local) >= floor(output.hybrid.funcCount / 2) && ...
  all(diff([iters.funccount]) >= 0) && iters(end).funccount == output.funcCount, ...
  'the output function saw %d search and %d fminsearch reports for %d global cycles', nnz(searched), ...
  nnz(local), output.iterations);
% output.message says it all: why the call stopped and where its result
% came from (output.hybrid.message has the finish's own account).
expected = sprintf('tarvomin: %s Best cost %.8g after %d evaluations.\n', output.message, ...
  fval, output.funcCount);
assert(strcmp(text, expected), 'Display final printed "%s", expected "%s"', text, expected);
end

function local_failures()
lb = [-1 -2 -1];
ub = [2 1 3];
options = {'MaxFunEvals', 1000, 'HybridFcn', @fminsearch};
expected = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, options{:});
% Call 320 is in the local search: the global one has 300. A bad cost
% there is refused with the words it gets in the global search.
rows = {
  'an error of fun', {'my:local:id', 'local failure at %d', 320}
  'an empty cost', {[]}
  'a complex cost', {1i}
  'a row of costs', {[1 2]}
  'a text', {'abc'}
};
failures = {};
for i = 1:size(rows, 1)
  try
    check_local_failure(rows{i, :}, lb, ub, options, expected);
  catch problem
    failures{end + 1} = problem.message; %#ok<AGROW>
  end
end
assert(isempty(failures), '%d of %d rows failed:\n%s', numel(failures), size(rows, 1), ...
  strjoin(failures, "\n"));
end

function check_local_failure(what, failure, lb, ub, options, expected)
if numel(failure) == 1
  own = tarvomex_test_expect_error(@() tarvomin_test_quiet_search(@(x) failure{1}, lb, ub, options{:}), ...
    'tarvomin:badObjectiveResult', '^tarvomin: fun returned');
else
  own = struct('identifier', failure{1}, 'message', sprintf(failure{2:end}));
end
tarvomin_test_log('start', @tarvomex_test_sphere);
err = tarvomin_test_expect_failure(what, @() tarvomin_test_quiet_search(@(x) tarvomin_test_fail_at(x, 320, failure{:}), lb, ub, ...
  options{:}), '', '');
assert(strcmp(err.identifier, own.identifier) && strcmp(err.message, own.message), ...
  '%s: the local search raised [%s] "%s", expected [%s] "%s"', what, err.identifier, ...
  err.message, own.identifier, own.message);
calls = numel(tarvomin_test_log().fun);
assert(calls == 320, '%s: fun ran %d times', what, calls);
% The next local search starts afresh.
got = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, options{:});
assert(isequal(got, expected), '%s: the next search gave cost %.17g after %d evaluations, before %.17g after %d', ...
  what, got.fval, got.output.funcCount, expected.fval, expected.output.funcCount);
end
