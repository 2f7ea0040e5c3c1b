function test_tarvomin_initial_points()
% InitialPoints: known points evaluated once, first, inside the budget; the
% best of them the result when the search finds nothing lower, and the start
% of a local finish when it is the best overall. And a box with lb == ub in
% every variable: its one point evaluated once.
tarvomin_test_setup();
tarvomex_test_run('tarvomin initial points', {
  'known points come first, count in the budget and leave the search as it was', @first_and_counted
  'the best known point is the result when the search finds nothing lower', @known_point_wins
  'a local finish starts from the best point overall', @finish_from_best
  'a known point at ObjectiveLimit ends the call before the search', @limit_reached
  'with several starts they are evaluated once per call', @several_starts
  'lb == ub in every variable: the one point is evaluated once', @one_point_box
});
if tarvomin_test_have_default()
  tarvomex_test_run('tarvomin initial points, the default scheme', {
    'many known points come out of the phases after its short search, inside the budget', ...
      @default_scheme_takes_many
  });
end
end

function default_scheme_takes_many()
% The search gets a sliver of the budget in the default scheme: 150 known
% points (more than that sliver) still run, first, and the call stays in
% its budget; so do 1,990 of 2,000, for which the lead shrinks to what
% they and the search leave; more than the phases hold are refused.
bowl = @(x) sum((x - 0.3) .^ 2);
for count = [150, 1990]
  known = 0.8 * (2 * rand(count, 3) - 1);
  tarvomin_test_log('start', bowl);
  [~, ~, ~, output] = tarvomin(@(x) tarvomin_test_log('fun', x), [-1 -1 -1], [1 1 1], ...
    'MaxFunEvals', 2000, 'InitialPoints', known, 'Display', 'off');
  asked = tarvomin_test_log().fun;
  assert(same_points(asked(1:count), num2cell(known, 2)'), '%d: the known points were not evaluated first', ...
    count);
  assert(output.funcCount == numel(asked) && numel(asked) <= 2000 && ...
    output.initialPoints.funcCount == count, '%d known points: fun ran %d times, funcCount %d', count, ...
    numel(asked), output.funcCount);
end
tarvomin_test_expect_failure('more points than the phases hold', @() tarvomin(@(x) 0, ...
  [-1 -1 -1], [1 1 1], 'MaxFunEvals', 150, 'InitialPoints', known(1:150, :), 'Display', 'off'), ...
  'tarvomin:badInitialPoints', 'default scheme''s phases');
end

function [got, asked] = logged(cost, lb, ub, varargin)
tarvomin_test_log('start', cost);
got = tarvomin_test_quiet_search(@(x) tarvomin_test_log('fun', x), lb, ub, varargin{:});
asked = tarvomin_test_log().fun;
end

function yes = same_points(a, b)
yes = numel(a) == numel(b) && all(cellfun(@isequal, a, b));
end

function first_and_counted()
% Rows of {what, budget, known points}: the search runs the cycles it would
% run without them and ends as many evaluations early, or not at all when
% the budget has room beyond its whole cycles.
bowl = @(x) sum((x - 0.3) .^ 2);
lb = [-1 -1 -1];
ub = [1 1 1];
rows = {
  'one point, whole cycles', 1000, [0 0 0]
  'three points, a budget between cycles', 1050, [0 0 0; 1 1 1; -1 0.5 0.25]
};
for i = 1:size(rows, 1)
  [what, budget, known] = rows{i, :};
  [without, plain] = logged(bowl, lb, ub, 'MaxFunEvals', budget, 'Seed', 4);
  [got, asked] = logged(bowl, lb, ub, 'MaxFunEvals', budget, 'Seed', 4, 'InitialPoints', known);
  k = size(known, 1);
  assert(same_points(asked(1:k), num2cell(known, 2)'), '%s: the known points were not evaluated first', what);
  search = asked(k + 1:end);
  assert(same_points(search, plain(1:numel(search))), '%s: the search''s points differ', what);
  assert(got.output.funcCount == numel(asked) && ...
    numel(asked) == min(budget, without.output.funcCount + k), '%s: fun ran %d times, funcCount %d, %d without the known points', what, ...
    numel(asked), got.output.funcCount, without.output.funcCount);
  % A last cycle cut short is not counted as completed.
  assert(got.output.initialPoints.funcCount == k && got.output.starts(1, 3) == numel(search) && ...
    got.output.iterations == floor(numel(search) / 100), '%s: initialPoints %s, starts %s', what, ...
    disp_text(got.output.initialPoints), mat2str(got.output.starts));
  assert(got.fval <= min(cellfun(bowl, asked)) && got.fval == bowl(got.x), ...
    '%s: fval %.17g is not the lowest cost evaluated', what, got.fval);
end
end

function known_point_wins()
% The minimum sits exactly at a known point, which the search never hits.
target = [0.3 -0.2];
cost = @(x) sum(abs(x - target));
got = tarvomin_test_quiet_search(cost, [-1 -1], [1 1], 'MaxFunEvals', 600, ...
  'InitialPoints', [0.9 0.9; target]);
assert(isequal(got.x, target) && got.fval == 0 && got.output.initialPoints.isResult && ...
  got.output.initialPoints.fval == 0, 'the result is %.17g at %s', got.fval, mat2str(got.x, 17));
assert(~isempty(strfind(got.output.message, 'initial point is the result')), 'message "%s"', ...
  got.output.message);
% A point worse than the search's result is not.
worse = tarvomin_test_quiet_search(cost, [-1 -1], [1 1], 'MaxFunEvals', 600, 'InitialPoints', [0.9 0.9]);
assert(worse.fval < 1.3 && ~worse.output.initialPoints.isResult && ...
  isempty(strfind(worse.output.message, 'initial point')), 'with a poor point: %.17g, message "%s"', ...
  worse.fval, worse.output.message);
end

function finish_from_best()
target = [0.3 -0.2];
cost = @(x) sum((x - target) .^ 2);
known = target + 1e-6;  % better than 140 evaluations of global search find
[got, asked] = logged(cost, [-1 -1], [1 1], 'MaxFunEvals', 200, 'HybridFcn', @fminsearch, ...
  'InitialPoints', known);
first_local = 1 + got.output.starts(1, 3) + 1;
assert(got.output.hybrid.funcCount > 0 && isequal(asked{first_local}, known), ...
  'the finish began at %s, not at the known point %s', mat2str(asked{first_local}, 17), mat2str(known, 17));
assert(numel(asked) == got.output.funcCount && numel(asked) <= 200 && got.fval < cost(known), ...
  'fun ran %d times, funcCount %d; fval %.17g', numel(asked), got.output.funcCount, got.fval);
end

function limit_reached()
[got, asked] = logged(@(x) sum(x .^ 2), [-1 -1], [1 1], 'ObjectiveLimit', 0.5, ...
  'InitialPoints', [1 1; 0.5 0; 0 0]);
assert(got.exitflag == 1 && numel(asked) == 2 && got.output.funcCount == 2 && ...
  isequal(got.x, [0.5 0]) && got.fval == 0.25, ...
  'exit flag %d after %d evaluations, %.17g at %s', got.exitflag, numel(asked), got.fval, mat2str(got.x));
end

function several_starts()
options = {'MaxFunEvals', 400, 'Starts', 3, 'Seed', 2};
[without, plain] = logged(@(x) sum(x .^ 2), [-1 -1], [1 1], options{:});
[got, asked] = logged(@(x) sum(x .^ 2), [-1 -1], [1 1], options{:}, 'InitialPoints', [0.5 0.5]);
assert(numel(asked) == numel(plain) + 1 && got.output.funcCount == numel(asked) && ...
  isequal(got.output.starts(:, 3), without.output.starts(:, 3)) && same_points(asked(2:end), plain), ...
  'fun ran %d times, %d without the known point; starts %s', numel(asked), numel(plain), ...
  mat2str(got.output.starts));
end

function one_point_box()
% Rows of {what, options, exit flag}: whatever the budget, the starts, the
% known points or the finish, one evaluation.
point = [0.5 -2 7];
rows = {
  'defaults', {}, 0
  'three starts and a finish', {'Starts', 3, 'HybridFcn', @fminsearch, 'MaxFunEvals', 50}, 0
  'a known point', {'InitialPoints', point}, 0
  'the objective limit', {'ObjectiveLimit', 100}, 1
};
for i = 1:size(rows, 1)
  [what, options, flag] = rows{i, :};
  [got, asked] = logged(@(x) sum(x .^ 2), point, point, options{:});
  assert(numel(asked) == 1 && isequal(asked{1}, point) && got.output.funcCount == 1 && ...
    got.exitflag == flag && isequal(got.x, point) && got.fval == sum(point .^ 2) && ...
    got.output.iterations == 0, '%s: fun ran %d times, exit flag %d, funcCount %d', what, ...
    numel(asked), got.exitflag, got.output.funcCount);
  assert(~isempty(strfind(got.output.message, 'evaluated once')), '%s: message "%s"', what, ...
    got.output.message);
end
tarvomin_test_expect_failure('an error in fun', ...
  @() tarvomin(@(x) error('mine:failed', 'it failed'), point, point, 'Display', 'off', ...
    'HybridFcn', 'none'), ...
  'mine:failed', 'it failed');
end

function text = disp_text(value)
text = strtrim(evalc('disp(value)'));
end
