function test_tarvomin_calls()
% tarvomin runs tarvomex's search with a function handle in place of
% objective1: the same points in the same order, the same result, and the
% point in lb's shape. Also the ways fun can be given, reproducibility, and
% the exit flags with their messages.
tarvomin_test_setup();
tarvomex_test_run('tarvomin calls', {
  'fun is asked for the points objective1 is, in the same order', @same_search
  'fun given by name runs as its handle', @fun_by_name
  'a closure keeps the parameters it was made with', @closures
  'the same seed repeats the search, another seed changes it', @seeds
  'exit flags, messages and cycle counts', @exit_flags
  'the message gives the objective limit as it was set', @limit_in_message
  'one to four results', @result_counts
  'NaN is no value: a finite cost seen is the result', @nan_is_no_value
  'the README''s call prints what the README shows', @readme_call
});
end

function rows = problems()
% Rows of {what, cost, lb, ub, resolution, refinement cycles, subdomain
% cycles, seed, objective limit} (tarvomex's seed s < 0 is tarvomin's
% s + 2^31): several shapes of bounds, costs with NaN,
% Inf, ties and non-double results, and limits reached early.
multimodal = @(x) sum(x(:) .^ 2 - 3 * cos(5 * x(:)));
in_single = @(x) single(sum(abs(x(:) - 0.2)));
rows = {
  'row, the reference',         @tarvomex_test_sphere, [-2 -1 0], [3 2 4], [1e-3 1e-3 1e-3], 5, 3, 7, -Inf
  'column, multimodal',         multimodal, -ones(4, 1), ones(4, 1), 1e-6, 20, 15, -9, -Inf
  '2-by-3, NaN and Inf costs',  @holes, [-1 -2 -3; 0 0 0], [1 2 3; 1 1 1], 1e-4 * [2 4 6; 1 1 1], 10, 20, 123, -Inf
  'one variable',               @tarvomex_test_sphere, -4, 5, 1e-9, 7, 40, 0, -Inf
  '1-by-2-by-2, single costs',  in_single, zeros(1, 2, 2), ones(1, 2, 2), 1e-5, 3, 30, 2^31 - 1, -Inf
  'a variable with lb = ub',    @tarvomex_test_sphere, [0 1 0], [1 1 1], 1e-6, 10, 10, 5, -Inf
  'limit reached mid-run',      @tarvomex_test_sphere, [-1 -1 -1], [1 1 1], 1e-6, 50, 100, 3, 0.5 + 1e-2
  'limit reached at once',      @(x) 5, [-1 -1], [1 1], 1e-3, 10, 3, 1, 5
  'limit never reached',        @(x) 5, [-1 -1], [1 1], 1e-3, 10, 3, 1, 4.999
};
end

function f = holes(x)
% A bowl with a NaN region and an Inf region, which the search must treat
% alike on both sides.
f = sum((x(:) - 0.1) .^ 2);
if x(1) > 0.5
  f = NaN;
elseif x(end) < -0.5
  f = Inf;
end
end

function same_search()
rows = problems();
for i = 1:size(rows, 1)
  [what, cost, lb, ub, resolution, refinement, subdomain, seed, limit] = rows{i, :};
  n = numel(lb);
  tarvomin_test_log('start', cost);
  [x, fval, exitflag, output] = tarvomin(@(x) tarvomin_test_log('fun', x), lb, ub, ...
    'RefinementCycles', refinement, 'SubdomainCycles', subdomain, 'Resolution', resolution, ...
    'Seed', mod(seed, 2^31), 'ObjectiveLimit', limit, 'Display', 'off', 'HybridFcn', 'none');
  asked = tarvomin_test_log().fun;
  costs = tarvomin_test_log().fun_costs;
  tarvomin_test_log('start', cost);
  [c, p, e] = tarvomex(lb(:), ub(:), resolution(:) .* ones(n, 1), refinement, subdomain, seed, limit);
  expected = tarvomin_test_log().objective1;

  assert(e == numel(expected), '%s: tarvomex counted %d evaluations, objective1 ran %d times', ...
    what, e, numel(expected));
  assert(numel(asked) == e && output.funcCount == e, ...
    '%s: fun ran %d times and funcCount is %d; objective1 ran %d times', what, numel(asked), ...
    output.funcCount, e);
  shaped = cellfun(@(p) isa(p, 'double') && isreal(p) && isequal(size(p), size(lb)), asked);
  if ~all(shaped)
    k = find(~shaped, 1);
    error('%s: call %d of fun got a %s %s, not a real double of lb''s size %s', what, k, ...
      class(asked{k}), mat2str(size(asked{k})), mat2str(size(lb)));
  end
  inside = cellfun(@(p) all(p(:) >= lb(:) & p(:) <= ub(:)), asked);
  assert(all(inside), '%s: %d points given to fun lie outside the box', what, sum(~inside));
  differ = find(~cellfun(@(a, b) same_bits(a(:), b), asked, expected), 1);
  if ~isempty(differ)
    error('%s: evaluation %d was at %s for fun, at %s for objective1', what, differ, ...
      mat2str(asked{differ}(:)', 17), mat2str(expected{differ}', 17));
  end
  % Each point kept by fun is still the one it was asked for, and the
  % result is a point fun saw with the cost it returned there.
  kept = find(~cellfun(@(p, f) isequaln(cost(p), f), asked, costs), 1);
  assert(isempty(kept), '%s: the point of evaluation %d changed after the call', what, kept);
  seen = find(cellfun(@(p) isequal(p, x), asked));
  assert(any(cellfun(@(f) isequal(double(f), fval), costs(seen))), ...
    '%s: fval %.17g is not what fun returned at x', what, fval);
  assert(same_bits(fval, c), '%s: fval %.17g, tarvomex''s cost %.17g', what, fval, c);
  assert(isequal(size(x), size(lb)) && same_bits(x(:), p), '%s: x is %s, tarvomex''s point %s', ...
    what, mat2str(x(:)', 17), mat2str(p', 17));
  assert(exitflag == (c <= limit), '%s: exit flag %d with cost %.17g and limit %g', what, ...
    exitflag, c, limit);
  if exitflag == 1
    assert(e < 2 * refinement * subdomain, '%s: the limit was reached but all %d evaluations ran', ...
      what, e);
  else
    assert(e == 2 * refinement * subdomain, '%s: %d evaluations, expected %d', what, e, ...
      2 * refinement * subdomain);
  end
end
end

function yes = same_bits(a, b)
yes = isequal(size(a), size(b)) && isa(a, 'double') && isa(b, 'double') && ...
  isequal(typecast(a(:), 'uint64'), typecast(b(:), 'uint64'));
end

function result = run_quietly(fun, lb, ub, varargin)
options = tarvomin_test_alone([{'Display', 'off'}, varargin]);
[x, fval, exitflag, output] = tarvomin(fun, lb, ub, options{:});
result = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output);
end

function fun_by_name()
% A function file, a built-in and a handle of either: the same search.
options = {'MaxFunctionEvaluations', 600, 'RefinementCycles', 10, 'Seed', 4};
names = {'tarvomex_test_sphere', [-1 -1 -1], [2 2 2]; 'norm', [-1; -2], [3; 1]};
for i = 1:size(names, 1)
  [name, lb, ub] = names{i, :};
  by_name = run_quietly(name, lb, ub, options{:});
  by_handle = run_quietly(str2func(name), lb, ub, options{:});
  assert(isequal(by_name, by_handle), '%s: by name cost %.17g at %s, by handle %.17g at %s', ...
    name, by_name.fval, mat2str(by_name.x, 17), by_handle.fval, mat2str(by_handle.x, 17));
  assert(by_name.output.funcCount == 600, '%s: %d evaluations', name, by_name.output.funcCount);
end
end

function closures()
% The handle keeps the values of its parameters at the time it was made,
% and a search for each parameter set finds its own minimum.
centres = {[0.3 -0.2 0.1], [-0.7 0.6 0.45]};
options = {'MaxFunctionEvaluations', 6000, 'Seed', 2};
for i = 1:numel(centres)
  c = centres{i};
  scale = 2;
  fun = @(x) scale * sum((x - c) .^ 2);
  c = zeros(1, 3);  %#ok<NASGU> later changes do not reach the handle
  scale = 0;        %#ok<NASGU>
  got = run_quietly(fun, -ones(1, 3), ones(1, 3), options{:});
  written_out = run_quietly(@(x) 2 * sum((x - centres{i}) .^ 2), -ones(1, 3), ones(1, 3), options{:});
  assert(isequal(got, written_out), 'centre %s: the closure gave cost %.17g at %s, the same cost written out %.17g at %s', ...
    mat2str(centres{i}), got.fval, mat2str(got.x, 17), written_out.fval, mat2str(written_out.x, 17));
  assert(max(abs(got.x - centres{i})) < 1e-3, 'centre %s: the search ended at %s', ...
    mat2str(centres{i}), mat2str(got.x, 6));
end
end

function seeds()
lb = [-1 -1 -1];
ub = [1 2 3];
runs = cell(1, 3);
points = cell(1, 3);
seed = {5, 5, 6};
for i = 1:3
  tarvomin_test_log('start', @tarvomex_test_sphere);
  runs{i} = run_quietly(@(x) tarvomin_test_log('fun', x), lb, ub, 'MaxFunEvals', 400, ...
    'RefinementCycles', 20, 'Seed', seed{i});
  points{i} = tarvomin_test_log().fun;
end
assert(isequal(runs{1}, runs{2}) && isequal(points{1}, points{2}), ...
  'seed 5 twice: cost %.17g then %.17g, or the points asked for differ', runs{1}.fval, runs{2}.fval);
assert(~isequal(points{1}{1}, points{3}{1}), 'seeds 5 and 6 both began at %s', mat2str(points{1}{1}, 17));
assert(~isequal(runs{1}.x, runs{3}.x), 'seeds 5 and 6 both ended at %s', mat2str(runs{1}.x, 17));
assert(runs{1}.output.seed == 5 && runs{3}.output.seed == 6, 'output.seed is %g and %g', ...
  runs{1}.output.seed, runs{3}.output.seed);
end

function exit_flags()
% Rows of {what, options, exit flag, message pattern, stopped early}: each
% way a search ends. Ending at a cycle's end means whole cycles were run;
% the time limit ends it after any evaluation.
stop_at_4 = @(x, values, state) strcmp(state, 'iter') && values.iteration == 4;
rows = {
  'objective limit', {'ObjectiveLimit', 0.5 + 1e-2, 'MaxFunEvals', 20000}, 1, '^The best cost reached the objective limit 0.51\.$', true
  'cycles done',     {'SubdomainCycles', 3, 'RefinementCycles', 10}, 0, '^All 3 subdomain cycles ran\.$', false
  'budget spent',    {'MaxFunEvals', 300, 'RefinementCycles', 10}, 0, '^The budget of 300 evaluations is spent\.$', false
  'budget spent as far as whole cycles go', {'MaxFunEvals', 301, 'RefinementCycles', 10}, 0, ...
    '^The budget of 301 evaluations is spent as far as whole subdomain cycles go\.$', false
  'output function', {'OutputFcn', stop_at_4, 'RefinementCycles', 10}, -1, '^An output function asked to stop\.$', true
  'time limit',      {'MaxTime', 0.2, 'SubdomainCycles', intmax('int32'), 'RefinementCycles', 10}, -5, ...
    '^The time limit of 0.2 seconds passed\.$', true
};
for i = 1:size(rows, 1)
  [what, options, flag, pattern, early] = rows{i, :};
  got = run_quietly(@tarvomex_test_sphere, [-1 -1 -1], [1 1 1], 'Seed', 3, options{:});
  out = got.output;
  assert(got.exitflag == flag, '%s: exit flag %d, expected %d (%s)', what, got.exitflag, flag, out.message);
  assert(~isempty(regexp(out.message, pattern, 'once')), '%s: message "%s" does not match /%s/', ...
    what, out.message, pattern);
  full = 2 * out.refinementCycles * out.subdomainCycles;
  assert(early == (out.funcCount < full), '%s: %d of %d evaluations ran', what, out.funcCount, full);
  if flag == -5
    assert(out.funcCount >= 2 * out.refinementCycles * out.iterations && ...
      out.funcCount <= 2 * out.refinementCycles * (out.iterations + 1), ...
      '%s: %d evaluations in %d whole subdomain cycles of %d refinement cycles', what, ...
      out.funcCount, out.iterations, out.refinementCycles);
  else
    assert(out.iterations >= 1 && out.funcCount <= 2 * out.refinementCycles * out.iterations, ...
      '%s: %d evaluations in %d subdomain cycles of %d refinement cycles', what, out.funcCount, ...
      out.iterations, out.refinementCycles);
  end
  if flag == 0 || flag == -1
    assert(out.funcCount == 2 * out.refinementCycles * out.iterations, ...
      '%s: %d evaluations is not %d whole cycles', what, out.funcCount, out.iterations);
  end
  assert(tarvomex_test_sphere(got.x) == got.fval, '%s: fval %.17g is not the cost at x', what, got.fval);
end
end

function nan_is_no_value()
% Rows of {what, fun, lb, ub, seeds, options, best cost below}: once fun has
% returned a finite cost, the result is finite and it is fun's cost at x.
% The search sees NaN as the worst cost, so a NaN first cost of a cycle does
% not keep it from the finite region.
half = @(x) sum((x + 0.5) .^ 2) + 0 / (x(1) <= 0.2);
mostly = @(x) sum((x + 0.9) .^ 2) + 0 / (x(1) <= -0.8);
rows = {
  'NaN on 40% of the box, seed 5', half, [-1 -1], [1 1], 5, {}, 1e-12
  'NaN on 90% of the box, 20 seeds', mostly, [-1 -1], [1 1], 1:20, {'MaxFunEvals', 2000}, 1e-6
  'NaN on 90% of the box, then fminsearch', mostly, [-1 -1], [1 1], 1:3, ...
    {'MaxFunEvals', 2000, 'HybridFcn', @fminsearch}, 1e-6
};
for i = 1:size(rows, 1)
  [what, fun, lb, ub, seeds, options, below] = rows{i, :};
  for seed = seeds
    got = run_quietly(fun, lb, ub, 'Seed', seed, options{:});
    assert(got.fval < below && isequal(fun(got.x), got.fval), ...
      '%s, seed %d: fval %.17g at %s after %d evaluations', what, seed, got.fval, ...
      mat2str(got.x, 17), got.output.funcCount);
  end
end
only_nan = run_quietly(@(x) NaN, [-1 -1], [1 1], 'MaxFunEvals', 40, 'RefinementCycles', 5);
assert(isnan(only_nan.fval) && all(abs(only_nan.x) <= 1), 'only NaN: fval %g at %s', ...
  only_nan.fval, mat2str(only_nan.x));
end

function limit_in_message()
% Rounded, the limit can read as below the cost said to have reached it.
for limit = [0.51, 0.5 + 1e-7, 0.5 + pi * 1e-5]
  got = run_quietly(@tarvomex_test_sphere, [-1 -1 -1], [1 1 1], 'Seed', 3, 'ObjectiveLimit', limit);
  assert(got.exitflag == 1, 'limit %.17g: exit flag %d', limit, got.exitflag);
  shown = str2double(regexp(got.output.message, 'limit (\S+)\.$', 'tokens', 'once'));
  assert(shown == limit, 'the message "%s" gives the limit %.17g as %.17g (best cost %.17g)', ...
    got.output.message, limit, shown, got.fval);
end
end

function result_counts()
global tarvomin_test_reference
options = {[-2 -1 0], [3 2 4], 'RefinementCycles', 5, 'SubdomainCycles', 3, 'Resolution', 1e-3, ...
  'Seed', 7, 'Display', 'off', 'HybridFcn', 'none'};
expected = struct2cell(tarvomin_test_reference);
for count = 0:4
  got = cell(1, count);
  if count == 0
    tarvomin(@tarvomex_test_sphere, options{:});
    got = {ans}; %#ok<NOANS>
  else
    [got{:}] = tarvomin(@tarvomex_test_sphere, options{:});
  end
  assert(isequal(got, expected(1:max(count, 1))'), '%d results: they differ from the first %d of four', ...
    count, max(count, 1));
end
end

function readme_call()
% The README's one call (its matlab block), run as it stands, prints its
% text block.
if ~tarvomin_test_have_default()
  return;
end
root = fileparts(fileparts(fileparts(mfilename('fullpath'))));
readme = fileread(fullfile(root, 'README.md'));
code = regexp(readme, '```matlab\n(.*?)```', 'tokens', 'once');
shown = regexp(readme, '```text\n(.*?)```', 'tokens', 'once');
assert(~isempty(code) && ~isempty(shown), 'the README has no matlab block and text block');
printed = run_readme_code(code{1});
assert(strcmp(strtrim(printed), strtrim(shown{1})), 'the README''s call printed\n%s\nnot\n%s', printed, ...
  shown{1});
end

function printed = run_readme_code(code)
% In a workspace of its own, so that its names meet none of the test's.
printed = evalc(code);
end
