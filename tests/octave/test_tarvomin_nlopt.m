function test_tarvomin_nlopt()
% tarvomin's NLopt finish (HybridFcn 'bobyqa' or 'sbplx'): inside the
% budget and the box, fixed variables held, its result taken only when it
% is better and never a NaN, the same bits on every call, the objective
% limit honoured, and fun's errors coming back unchanged from inside
% NLopt. A build without NLopt must refuse these methods before any
% evaluation, naming how to get NLopt.
tarvomin_test_setup();
if tarvomin_test_have_nlopt()
  cases = {
    'every form of HybridFcn ''bobyqa'' runs the same finish', @forms
    'the budget is never exceeded and every evaluation is counted', @budgets
    'the finish asks only for points inside the box, fixed variables held', @inside_box
    'x and fval come from the finish only when it lowered the cost', @improvement
    'the same call gives the same bits', @reproducible
    'NaN and Inf costs never become the result', @non_finite
    'the objective limit ends the finish with exit flag 1', @objective_limit
    'a box a few subnormal steps wide is searched by every NLopt phase', @subnormal_box
    'bobyqa goes on in phases of global search and finish while budget is left', @phases
    'a list of methods runs them in turn, each from the best point of the one before', @method_list
    'an error or a bad result of fun in the finish reaches the caller unchanged', @local_failures
  };
else
  cases = {'without NLopt the NLopt methods are refused before any evaluation', @unavailable};
end
tarvomex_test_run('tarvomin NLopt finish', cases);
end

function [r, calls] = counted(cost, lb, ub, varargin)
tarvomin_test_log('start', cost);
r = tarvomin_test_quiet_search(@(x) tarvomin_test_log('fun', x), lb, ub, varargin{:});
calls = numel(tarvomin_test_log().fun);
end

function forms()
lb = [-1 -2 -1];
ub = [2 1 3];
base = {'MaxFunEvals', 600, 'Seed', 3};
expected = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, base{:}, 'HybridFcn', 'bobyqa');
hybrid = expected.output.hybrid;
assert(isequal(fieldnames(hybrid)', {'method', 'funcCount', 'fval', 'improved', 'message'}), ...
  'output.hybrid has the fields %s', strjoin(fieldnames(hybrid)', ', '));
assert(strcmp(hybrid.method, 'bobyqa') && hybrid.funcCount > 0 && islogical(hybrid.improved), ...
  'no bobyqa finish ran: %s', hybrid.message);
assert(~isempty(regexp(hybrid.message, '^NLopt''s bobyqa stopped after \d+ evaluations?: [^.]+\.', 'once')), ...
  'message "%s"', hybrid.message);
others = {{'bobyqa'}, {'bobyqa', struct()}, {'bobyqa', optimset()}, ...
  {'bobyqa', struct('MaxFunEvals', 1e6)}, {'bobyqa', struct('maxfunctionevaluations', [], 'MaxFunEvals', [])}};
for i = 1:numel(others)
  got = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, base{:}, 'HybridFcn', others{i});
  assert(isequal(got, expected), 'HybridFcn form %d gave cost %.17g after %d evaluations; ''bobyqa'' %.17g after %d', ...
    i, got.fval, got.output.funcCount, expected.fval, expected.output.funcCount);
end
sbplx = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, base{:}, 'HybridFcn', 'sbplx');
assert(strcmp(sbplx.output.hybrid.method, 'sbplx') && sbplx.output.hybrid.funcCount > 0 && ...
  strncmp(sbplx.output.hybrid.message, 'NLopt''s sbplx stopped after ', 28), 'sbplx: %s', ...
  sbplx.output.hybrid.message);
% A cap on the finish's own evaluations.
capped = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, base{:}, 'HybridFcn', ...
  {'bobyqa', struct('MaxFunEvals', 17)});
assert(capped.output.hybrid.funcCount == 17 && isequal(capped.output.starts, expected.output.starts), ...
  'MaxFunEvals 17: the finish made %d evaluations', capped.output.hybrid.funcCount);
end

function budgets()
lb = [-1 -2 -1];
ub = [2 1 3];
rows = {
  {'MaxFunEvals', 2}
  {'MaxFunEvals', 3}
  {'MaxFunEvals', 7}
  {'MaxFunEvals', 20}
  {'MaxFunEvals', 99}
  {'MaxFunEvals', 1001}
  {'MaxFunEvals', 400, 'Starts', 3}
  {'SubdomainCycles', 3, 'RefinementCycles', 5}
};
for method = {'bobyqa', 'sbplx'}
  for i = 1:numel(rows)
    options = rows{i};
    what = sprintf('%s, %s', method{1}, strjoin(cellfun(@num2str, options, 'UniformOutput', false), ' '));
    [got, calls] = counted(@tarvomex_test_sphere, lb, ub, options{:}, 'HybridFcn', method{1});
    starts = got.output.starts;
    local = got.output.hybrid.funcCount;
    assert(calls == got.output.funcCount && calls == sum(starts(:, 3)) + local, ...
      '%s: fun ran %d times; funcCount %d, the starts %d and the finish %d', what, calls, ...
      got.output.funcCount, sum(starts(:, 3)), local);
    [~, best] = min(starts(:, 2));
    given = struct(options{:});
    if isfield(given, 'MaxFunEvals')
      assert(starts(best, 3) + local <= given.MaxFunEvals, ...
        '%s: the best start made %d evaluations and the finish %d, beyond the budget', what, ...
        starts(best, 3), local);
      assert(local > 0 || given.MaxFunEvals < 20, '%s: the finish did not run', what);
    else
      assert(local > 0 && local <= 200 * numel(lb), '%s: the finish made %d evaluations', what, local);
    end
  end
end
end

function f = boxed_cost(x, lb, ub)
% Refuses any point outside the box or of another shape than lb; its
% lowest point in the box is on the bounds.
if ~isa(x, 'double') || ~isequal(size(x), size(lb)) || any(x(:) < lb(:) | x(:) > ub(:))
  error('test:outside', 'asked for %s, outside the box or not of lb''s shape', mat2str(x, 17));
end
centre = [2; 0.3; -3; 0.5; 0.1; 0.25];
f = sum((x(:) - centre) .^ 2) + 0.5;
end

function inside_box()
% 2-by-3 bounds, two variables fixed (lb = ub), the minimum beyond a bound
% of two of the others; and a box with a single free variable.
lb = [-1 -1 0.5; -1 0.1 -1];
ub = [1 1 0.5; 1 0.1 1];
expected = [1 -1 0.5; 0.3 0.1 0.25];
one_lb = [-1 -1 0.5; 0.3 0.1 -1];
one_ub = [-1 -1 0.5; 0.3 0.1 1];
one_expected = [-1 -1 0.5; 0.3 0.1 0.25];
rows = {
  'four free variables', lb, ub, expected
  'one free variable', one_lb, one_ub, one_expected
};
for method = {'bobyqa', 'sbplx'}
  for i = 1:size(rows, 1)
    [what, lo, hi, best] = rows{i, :};
    what = sprintf('%s, %s', method{1}, what);
    [got, calls] = counted(@(x) boxed_cost(x, lo, hi), lo, hi, 'MaxFunEvals', 2000, 'HybridFcn', method{1});
    fixed = lo == hi;
    points = tarvomin_test_log().fun;
    assert(got.output.hybrid.funcCount > 0 && calls == got.output.funcCount, '%s: the finish did not run', what);
    assert(all(cellfun(@(x) isequal(x(fixed), lo(fixed)), points)), ...
      '%s: a fixed variable left its value in some evaluation', what);
    assert(max(abs(got.x(:) - best(:))) < 1e-6 && all(got.x(:) >= lo(:) & got.x(:) <= hi(:)), ...
      '%s: the finish ended at %s, the lowest point is %s', what, mat2str(got.x, 17), mat2str(best));
  end
end
end

function improvement()
lb = [-1 -2 -1];
ub = [2 1 3];
rows = {
  'the sphere', @tarvomex_test_sphere, true
  'a plateau', @(x) max(tarvomex_test_sphere(x), 0.6), false
  'a constant', @(x) 3, false
};
for i = 1:size(rows, 1)
  [what, cost, lowers] = rows{i, :};
  got = tarvomin_test_quiet_search(cost, lb, ub, 'MaxFunEvals', 1000, 'Seed', 2, 'HybridFcn', 'bobyqa');
  alone = tarvomin_test_quiet_search(cost, lb, ub, 'MaxFunEvals', got.output.starts(3), 'Seed', 2);
  hybrid = got.output.hybrid;
  assert(isequal(got.output.starts, alone.output.starts), ...
    '%s: the global search is not the search with its share of the budget', what);
  assert(hybrid.funcCount > 0 && hybrid.improved == lowers, '%s: %d evaluations, improved %d', ...
    what, hybrid.funcCount, hybrid.improved);
  if lowers
    assert(hybrid.fval < alone.fval && got.fval == hybrid.fval && cost(got.x) == got.fval, ...
      '%s: returned cost %.17g (cost at x %.17g), finish %.17g, global %.17g', what, got.fval, ...
      cost(got.x), hybrid.fval, alone.fval);
    assert(~isempty(strfind(hybrid.message, ' lowered the cost of the global search.')), ...
      '%s: message "%s"', what, hybrid.message);
  else
    assert(isequal(got.x, alone.x) && isequal(got.fval, alone.fval) && got.exitflag == alone.exitflag, ...
      '%s: returned cost %.17g at %s; the global search %.17g at %s', what, got.fval, ...
      mat2str(got.x, 17), alone.fval, mat2str(alone.x, 17));
    assert(~isempty(strfind(hybrid.message, 'did not lower the cost of the global search.')), ...
      '%s: message "%s"', what, hybrid.message);
  end
end
end

function reproducible()
lb = -5 * ones(1, 6);
ub = 5 * ones(1, 6);
cost = @(x) sum((x - 0.7) .^ 2 - 3 * cos(2 * pi * (x - 0.7))) + 18;
for method = {'bobyqa', 'sbplx'}
  first = tarvomin_test_quiet_search(cost, lb, ub, 'MaxFunEvals', 3000, 'HybridFcn', method{1});
  again = tarvomin_test_quiet_search(cost, lb, ub, 'MaxFunEvals', 3000, 'HybridFcn', method{1});
  assert(isequal(first, again) && first.output.hybrid.funcCount > 0, ...
    '%s: cost %.17g after %d evaluations, then %.17g after %d', method{1}, first.fval, ...
    first.output.funcCount, again.fval, again.output.funcCount);
end
end

function non_finite()
lb = [-1 -2 -1];
ub = [2 1 3];
rows = {
  'NaN near the minimum', @(x) nan_near(x, NaN)
  'Inf on half the box', @(x) inf_beyond(x)
};
for i = 1:size(rows, 1)
  [what, cost] = rows{i, :};
  got = tarvomin_test_quiet_search(cost, lb, ub, 'MaxFunEvals', 1000, 'HybridFcn', 'bobyqa');
  assert(isfinite(got.fval) && got.fval == cost(got.x) && got.fval <= got.output.starts(2), ...
    '%s: returned cost %.17g at %s', what, got.fval, mat2str(got.x, 17));
end
% -Inf is the lowest cost: the finish returns it and ends the call there,
% as the search does (it was dropped as the worst).
for method = {'bobyqa', 'sbplx'}
  tarvomin_test_log('start', @(x) nan_near(x, -Inf));
  got = tarvomin_test_quiet_search(@(x) tarvomin_test_log('fun', x), lb, ub, 'MaxFunEvals', 1000, ...
    'HybridFcn', method{1});
  costs = [tarvomin_test_log().fun_costs{:}];
  assert(got.output.starts(2) > -Inf && got.fval == -Inf && got.exitflag == 1 && ...
    costs(end) == -Inf && sum(costs == -Inf) == 1 && got.output.funcCount == numel(costs) && ...
    isequal(got.x, tarvomin_test_log().fun{end}), ...
    '-Inf near the minimum, %s: cost %.17g, exit flag %d after %d evaluations (%d of -Inf)', method{1}, ...
    got.fval, got.exitflag, got.output.funcCount, sum(costs == -Inf));
end
end

function f = nan_near(x, value)
f = tarvomex_test_sphere(x);
if f < 0.5 + 1e-6 && f > 0.5 + 1e-9
  f = value;
end
end

function f = inf_beyond(x)
f = tarvomex_test_sphere(x);
if x(3) > 1
  f = Inf;
end
end

function objective_limit()
lb = [-1 -2 -1];
ub = [2 1 3];
limit = 0.5 + 1e-8;
got = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, 'MaxFunEvals', 2000, ...
  'ObjectiveLimit', limit, 'HybridFcn', 'bobyqa');
assert(got.output.starts(2) > limit, 'the global search reached the limit itself');
assert(got.exitflag == 1 && got.fval <= limit && ...
  ~isempty(strfind(got.output.hybrid.message, 'the cost reached the objective limit')), ...
  'exit flag %d, cost %.17g: %s', got.exitflag, got.fval, got.output.hybrid.message);
end

function subnormal_box()
% A variable whose range is three of the smallest doubles: its first steps
% (a fifth or a tenth of that range) and every step after round to 0, which
% the MEX refused (tarvomin:privateInputs).
lb = [0 0];
ub = [3 * 4.9e-324, 1];
cost = @(x) sum((x - 0.3) .^ 2);
for hybrid = {[], 'bobyqa', 'sbplx', {'bobyqa', 'sbplx'}}
  what = tarvomin_test_pick(isempty(hybrid{1}), 'the default scheme', describe_methods(hybrid{1}));
  [got, calls] = counted(cost, lb, ub, 'MaxFunEvals', 3000, 'HybridFcn', hybrid{1});
  points = cat(1, tarvomin_test_log().fun{:});
  assert(got.exitflag == 0 && calls == got.output.funcCount && got.fval == cost(got.x) && ...
    all(points(:, 1) >= lb(1) & points(:, 1) <= ub(1)) && abs(got.x(2) - 0.3) < 1e-6, ...
    '%s: exit flag %d, cost %.17g at %s after %d evaluations', what, got.exitflag, got.fval, ...
    mat2str(got.x, 17), calls);
end
end

function text = describe_methods(methods)
text = strjoin(cellstr(methods), ' and ');
end

function phases()
% Rows of {what, budget, cost, whether later phases must run}. A cost of
% many minima leaves budget after the first finish; 400 evaluations leave
% less than the 200 that a phase needs.
lb = -5 * ones(1, 6);
ub = 5 * ones(1, 6);
bumpy = @(x) sum((x - 0.7) .^ 2 - 3 * cos(2 * pi * (x - 0.7))) + 18;
rows = {
  'many minima, 6000 evaluations', 6000, bumpy, true
  'many minima, 400 evaluations', 400, bumpy, false
};
for i = 1:size(rows, 1)
  [what, budget, cost, later] = rows{i, :};
  [got, calls] = counted(cost, lb, ub, 'MaxFunEvals', budget, 'HybridFcn', 'bobyqa');
  hybrid = got.output.hybrid;
  found = regexp(hybrid.message, 'in (\d+) phases of global search and finish', 'tokens', 'once');
  assert(isempty(found) ~= later, '%s: message "%s"', what, hybrid.message);
  assert(calls == got.output.funcCount && calls <= budget && ...
    calls == got.output.starts(3) + hybrid.funcCount, ...
    '%s: fun ran %d times, funcCount %d, budget %d', what, calls, got.output.funcCount, budget);
  % The lowest cost of all phases is the result.
  costs = cell2mat(tarvomin_test_log().fun_costs);
  assert(got.fval == min(costs) && cost(got.x) == got.fval, ...
    '%s: returned %.17g, the lowest cost evaluated %.17g', what, got.fval, min(costs));
  if later
    assert(str2double(found{1}) >= 2 && got.output.funcCount > budget / 2 + 200, ...
      '%s: %s phases, %d evaluations', what, found{1}, got.output.funcCount);
  end
end
end

function local_failures()
lb = [-1 -2 -1];
ub = [2 1 3];
for method = {'bobyqa', 'sbplx'}
  options = {'MaxFunEvals', 1000, 'HybridFcn', method{1}};
  expected = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, options{:});
  % Twenty calls into the finish.
  call = expected.output.starts(3) + 20;
  assert(expected.output.hybrid.funcCount > 20, '%s: the finish made only %d evaluations', ...
    method{1}, expected.output.hybrid.funcCount);
  % Rows of {what, failure}: error(failure{:}) at that call, or, with one
  % value, that value as the cost; a bad cost is refused with the words it
  % gets in the global search.
  rows = {
    'an error of fun', {'my:local:id', 'local failure at %d', call}
    'an empty cost', {[]}
    'a complex cost', {1i}
    'a text', {'abc'}
  };
  for i = 1:size(rows, 1)
    [what, failure] = rows{i, :};
    what = sprintf('%s, %s', method{1}, what);
    if numel(failure) == 1
      own = tarvomex_test_expect_error(@() tarvomin_test_quiet_search(@(x) failure{1}, lb, ub, ...
        options{:}), 'tarvomin:badObjectiveResult', '^tarvomin: fun returned');
    else
      own = struct('identifier', failure{1}, 'message', sprintf(failure{2:end}));
    end
    tarvomin_test_log('start', @tarvomex_test_sphere);
    err = tarvomin_test_expect_failure(what, @() tarvomin_test_quiet_search(@(x) tarvomin_test_fail_at(x, call, ...
      failure{:}), lb, ub, options{:}), '', '');
    assert(strcmp(err.identifier, own.identifier) && strcmp(err.message, own.message), ...
      '%s: the finish raised [%s] "%s", expected [%s] "%s"', what, err.identifier, err.message, ...
      own.identifier, own.message);
    assert(numel(tarvomin_test_log().fun) == call, '%s: fun ran %d times', what, ...
      numel(tarvomin_test_log().fun));
    got = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, options{:});
    assert(isequal(got, expected), '%s: the next search gave cost %.17g, before %.17g', what, ...
      got.fval, expected.fval);
  end
end
end

function method_list()
% {'bobyqa', 'sbplx'}: every finish is bobyqa, then sbplx from bobyqa's best
% point. A budget that ends inside the first method leaves the second out,
% and then the list gives what the first alone gives.
lb = [-1 -2 -1];
ub = [2 1 3];
cost = @(x) sum((x(:) - [0.3; -1.2; 2]) .^ 2 .* [1; 3; 0.5]) + 0.1 * sum(cos(7 * x(:)));
[got, calls] = counted(cost, lb, ub, 'MaxFunEvals', 900, 'Seed', 5, 'HybridFcn', {'bobyqa', 'sbplx'});
hybrid = got.output.hybrid;
assert(strcmp(hybrid.method, 'bobyqa, sbplx'), 'output.hybrid.method is ''%s''', hybrid.method);
assert(calls == got.output.funcCount && calls <= 900, 'fun ran %d times; funcCount %d', calls, ...
  got.output.funcCount);
assert(~isempty(strfind(hybrid.message, 'NLopt''s sbplx stopped after')), ...
  'sbplx did not finish the list: %s', hybrid.message);
again = tarvomin_test_quiet_search(cost, lb, ub, 'MaxFunEvals', 900, 'Seed', 5, 'HybridFcn', {'bobyqa', 'sbplx'});
assert(isequal(again, got), 'the same call gave cost %.17g, then %.17g', got.fval, again.fval);
one = tarvomin_test_quiet_search(cost, lb, ub, 'MaxFunEvals', 900, 'Seed', 5, 'HybridFcn', 'bobyqa');
assert(~isequal(one.fval, got.fval) || ~isequal(one.output.funcCount, got.output.funcCount), ...
  'the list ran as bobyqa alone');
% A cap that ends inside bobyqa's first run: sbplx never starts.
short = {'MaxFunEvals', 40, 'Seed', 5};
alone = tarvomin_test_quiet_search(cost, lb, ub, short{:}, 'HybridFcn', 'bobyqa');
listed = tarvomin_test_quiet_search(cost, lb, ub, short{:}, 'HybridFcn', {'bobyqa', 'sbplx'});
assert(isequal(listed.x, alone.x) && isequal(listed.fval, alone.fval) && ...
  listed.output.funcCount == alone.output.funcCount, ['with 40 evaluations the list gave %.17g ' ...
  'after %d, bobyqa alone %.17g after %d'], listed.fval, listed.output.funcCount, alone.fval, ...
  alone.output.funcCount);
end

function unavailable()
lb = [-1 -2 -1];
ub = [2 1 3];
for value = {'bobyqa', 'sbplx', {'bobyqa', struct('MaxFunEvals', 10)}, {'bobyqa', 'sbplx'}}
  tarvomin_test_log('start', @tarvomex_test_sphere);
  err = tarvomin_test_expect_failure('without NLopt', @() tarvomin(@(x) tarvomin_test_log('fun', x), ...
    lb, ub, 'HybridFcn', value{1}, 'Display', 'off'), 'tarvomin:hybridUnavailable', ...
    'needs NLopt.*libnlopt-dev.*docs/building.md');
  assert(isempty(tarvomin_test_log().fun), 'fun ran %d times before the refusal', ...
    numel(tarvomin_test_log().fun));
end
% Everything else works, the fminsearch finish too.
got = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, 'MaxFunEvals', 600, 'HybridFcn', @fminsearch);
assert(got.output.hybrid.improved, 'the fminsearch finish did not run: %s', got.output.hybrid.message);
end
