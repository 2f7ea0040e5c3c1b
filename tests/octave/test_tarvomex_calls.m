function test_tarvomex_calls()
% Results of well-formed calls: their shapes, the evaluation budget, the stop
% at the target, the zero budget, the number of results and reproducibility.
tarvomex_test_setup();
tarvomex_test_run('tarvomex calls', {
  'point takes the shape of the lower bounds', @point_shapes
  'fractional limits and seed truncate toward zero', @truncation
  'unreachable target spends the whole budget', @whole_budget
  'target at or above the first batch stops after 2 evaluations', @first_batch_target
  'target reached mid-run stops after that batch', @target_mid_run
  'zero budget gives cost 0 at the zero point', @zero_budget
  'huge or infinite limits saturate', @saturating_limits
  'zero to three results', @result_counts
  'seed fixes the search', @reproducible
});
end

function point_shapes()
% N comes from the rows when there are several, otherwise from the columns;
% the point fills the first N elements of an array shaped like input 1.
shapes = {
  % lower                  upper            resolution          N
  [-1 -2 0],               [1 2 3],         [1e-3 1e-3 1e-3],   3
  [-1; -2; 0],             [1 2 3],         [1e-3; 1e-3; 1e-3], 3
  -4,                      5,               1e-4,               1
  [-1 -2 9; 2 3 9],        [1 6],           [1e-3 1e-3],        2
  [-1 -2 -3 -4 -5 -6 -7],  [1 2 3 4 5 6 7], ones(1, 7) * 1e-2,  7
};
for i = 1:size(shapes, 1)
  [lower, upper, resolution, n] = shapes{i, :};
  [cost, point, evaluations, record] = tarvomex_test_call(@tarvomex_test_sphere, ...
    {lower, upper, resolution, 3, 2, 11, -Inf});
  where = sprintf('lower bounds %s', mat2str(lower));
  assert(isequal(size(point), size(lower)) && isa(point, 'double') && isreal(point), ...
    '%s: result 2 is a %s of size %s', where, class(point), mat2str(size(point)));
  assert(evaluations == 12, '%s: %d evaluations, expected 12', where, evaluations);
  assert(all(cellfun(@(x) isequal(size(x), [n 1]), record.inputs)), ...
    '%s: objective1 was not always handed a %d-by-1 column', where, n);
  assert(all(point(n + 1:end) == 0), '%s: result 2 holds %s after the first %d elements', ...
    where, mat2str(point(n + 1:end)), n);
  assert_evaluated_best(cost, point(1:n), record, lower(1:n), upper(1:n), where);
end
end

function assert_evaluated_best(cost, x, record, lower, upper, where)
% The pair returned must be a point objective1 really saw with the cost it
% really returned there, no worse than the first batch, and every point seen
% must lie in the box.
x = x(:);
inside = cellfun(@(p) all(p >= lower(:) & p <= upper(:)), record.inputs);
assert(all(inside), '%s: %d of %d points lie outside the bounds', where, sum(~inside), numel(inside));
seen = find(cellfun(@(p) isequal(p, x), record.inputs));
assert(~isempty(seen), '%s: result 2 %s was never handed to objective1', where, mat2str(x', 17));
assert(any(record.costs(seen) == cost), '%s: cost %.17g is not what objective1 returned at result 2', ...
  where, cost);
assert(cost <= min(record.costs(1:2)), '%s: cost %.17g is worse than the first batch', where, cost);
end

function truncation()
% Inputs 4 to 6 truncate toward zero: -1.5 is seed -1, not -2.
args = tarvomex_test_base_args();
whole = args;
whole(4:6) = {2, 3, -1};
fractional = args;
fractional(4:6) = {2.9, 3.7, -1.5};
[c1, p1, e1] = tarvomex_test_call(@tarvomex_test_sphere, whole);
[c2, p2, e2] = tarvomex_test_call(@tarvomex_test_sphere, fractional);
assert(e1 == 12, 'refinement 2 x subdomain 3 gave %d evaluations, expected 12', e1);
assert(isequal({c1, p1, e1}, {c2, p2, e2}), ...
  '2.9, 3.7, -1.5 gave cost %.17g point %s (%d evaluations); 2, 3, -1 gave cost %.17g point %s (%d)', ...
  c2, mat2str(p2, 17), e2, c1, mat2str(p1, 17), e1);
end

function whole_budget()
% Two evaluations per refinement cycle, whatever the number of variables.
budgets = {
  % refinement  subdomain  lower         upper     resolution
  10,           3,         [-2 -1 0],    [3 2 4],  [1e-3 1e-3 1e-3]
  1,            1,         0,            1,        1e-6
  4,            5,         [0; 0],       [1; 1],   [1e-2; 1e-2]
  7,            1,         [-5 -5 -5 -5],[5 5 5 5],[1 1 1 1] * 1e-3
  25,           8,         [-2 -1 0],    [3 2 4],  [1e-3 1e-3 1e-3]
};
for i = 1:size(budgets, 1)
  [refinement, subdomain, lower, upper, resolution] = budgets{i, :};
  [~, ~, evaluations] = tarvomex_test_call(@tarvomex_test_sphere, ...
    {lower, upper, resolution, refinement, subdomain, 3, -Inf});
  assert(evaluations == 2 * refinement * subdomain, ...
    'refinement %d, subdomain %d: %d evaluations, expected %d', ...
    refinement, subdomain, evaluations, 2 * refinement * subdomain);
end
end

function first_batch_target()
% The target is tested after every batch of two draws, and "reached" means
% the best cost is at or below it.
args = tarvomex_test_base_args();
[~, ~, ~, record] = tarvomex_test_call(@tarvomex_test_sphere, args);
first = record.costs(1:2);
lowest = min(first);
for target = {Inf, 1e300, max(first), lowest}
  args{7} = target{1};
  [cost, ~, evaluations, record] = tarvomex_test_call(@tarvomex_test_sphere, args);
  assert(evaluations == 2, 'target %.17g: %d evaluations, expected 2', target{1}, evaluations);
  assert(isequal(record.costs, first), 'target %.17g: the first two costs changed', target{1});
  assert(cost == lowest, 'target %.17g: cost %.17g, expected the lower first cost %.17g', ...
    target{1}, cost, lowest);
end
% Just below the first batch the search must go on.
args{7} = lowest * (1 - 1e-9);
[cost, ~, evaluations] = tarvomex_test_call(@tarvomex_test_sphere, args);
assert(evaluations > 2, 'target just below the first batch stopped after %d evaluations', evaluations);
assert(evaluations == 30 || cost <= args{7}, ...
  'stopped after %d of 30 evaluations with cost %.17g above the target %.17g', ...
  evaluations, cost, args{7});
% A flat objective reaches a target equal to its value at once.
[cost, ~, evaluations] = tarvomex_test_call(@(x) 5, {[-1 -1], [1 1], [1e-3 1e-3], 10, 3, 1, 5});
assert(evaluations == 2 && cost == 5, 'flat 5, target 5: cost %g after %d evaluations', cost, evaluations);
[cost, ~, evaluations] = tarvomex_test_call(@(x) 5, {[-1 -1], [1 1], [1e-3 1e-3], 10, 3, 1, 4.999});
assert(evaluations == 60 && cost == 5, 'flat 5, target 4.999: cost %g after %d evaluations', cost, evaluations);
end

function target_mid_run()
% objective1 returns 100 minus its call number, so the target 93 is met at
% call 7, inside the fourth batch; that batch's second draw is still made
% and the run ends with cost 92 after 8 evaluations, however the batches
% fall into refinement and subdomain cycles.
limits = {2, 3; 1, Inf; Inf, 1; 3, 1e10; 1, 4; 4, 1};
for i = 1:size(limits, 1)
  [refinement, subdomain] = limits{i, :};
  [cost, ~, evaluations] = tarvomex_test_call(@tarvomex_test_countdown, ...
    {[-1 -1], [1 1], [1e-3 1e-3], refinement, subdomain, 2, 93});
  assert(evaluations == 8 && cost == 92, ...
    'refinement %g, subdomain %g: cost %g after %d evaluations, expected 92 after 8', ...
    refinement, subdomain, cost, evaluations);
end
end

function zero_budget()
% Nothing evaluated: the fresh search reports cost 0 at the zero point, in
% input 1's shape.
lowers = {[-1 -2 -3], [1; 2; 3], 7, [1 2 3; 4 5 6]};
limits = {3, 0; 3, -1.5; 0, 3; -2, 2; 0, 0};
for i = 1:numel(lowers)
  lower = lowers{i};
  n = numel(lower);
  if size(lower, 1) > 1
    n = size(lower, 1);
  end
  for j = 1:size(limits, 1)
    args = {lower, lower(1:n) + 10, ones(1, n) * 1e-3, limits{j, 1}, limits{j, 2}, 4, -Inf};
    [cost, point, evaluations] = tarvomex_test_call(@tarvomex_test_sphere, args);
    assert(cost == 0 && evaluations == 0 && isequal(point, zeros(size(lower))), ...
      'lower %s, refinement %g, subdomain %g: cost %g, point %s, %d evaluations', ...
      mat2str(lower), limits{j, 1}, limits{j, 2}, cost, mat2str(point), evaluations);
  end
end
end

function saturating_limits()
% Limits too large for an int32 count as the largest one, and very negative
% ones as no cycles at all; either way the search is bounded by the target.
cases = {
  % refinement  subdomain  target  evaluations
  1,            Inf,       Inf,    2
  1,            1e10,      Inf,    2
  Inf,          1,         Inf,    2
  1e10,         Inf,       Inf,    2
  1e10,         0,         -Inf,   0
  Inf,          0,         -Inf,   0
  1,            -Inf,      -Inf,   0
  -1e10,        3,         -Inf,   0
};
for i = 1:size(cases, 1)
  [refinement, subdomain, target, expected] = cases{i, :};
  [cost, ~, evaluations] = tarvomex_test_call(@tarvomex_test_sphere, ...
    {[-1 -1], [1 1], [1e-3 1e-3], refinement, subdomain, 9, target});
  assert(evaluations == expected, 'refinement %g, subdomain %g, target %g: %d evaluations, expected %d', ...
    refinement, subdomain, target, evaluations, expected);
  assert(expected > 0 || cost == 0, 'refinement %g, subdomain %g: cost %g without evaluations', ...
    refinement, subdomain, cost);
end
end

function result_counts()
% Fewer results do not change the search: the same evaluations happen and
% the results given agree with a three-result call.
args = tarvomex_test_base_args();
[cost, point, evaluations] = tarvomex_test_call(@tarvomex_test_sphere, args);
tarvomex_test_objective(@tarvomex_test_sphere);
tarvomex(args{:});
record = tarvomex_test_record();
assert(record.calls == evaluations, 'no results: %d objective1 calls, expected %d', record.calls, evaluations);
tarvomex_test_objective(@tarvomex_test_sphere);
c1 = tarvomex(args{:});
record = tarvomex_test_record();
assert(isequal(c1, cost) && record.calls == evaluations, 'one result: cost %.17g', c1);
tarvomex_test_objective(@tarvomex_test_sphere);
[c2, p2] = tarvomex(args{:});
record = tarvomex_test_record();
assert(isequal({c2, p2}, {cost, point}) && record.calls == evaluations, ...
  'two results: cost %.17g point %s', c2, mat2str(p2, 17));
end

function reproducible()
% The same seed repeats the search exactly, even with other calls between;
% the seed really steers the draws.
args = tarvomex_test_base_args();
[c1, p1, e1, r1] = tarvomex_test_call(@tarvomex_test_sphere, args);
points = cell(1, 5);
for seed = 1:5
  args{6} = seed;
  [~, points{seed}] = tarvomex_test_call(@tarvomex_test_sphere, args);
end
args{6} = 7;
[c2, p2, e2, r2] = tarvomex_test_call(@tarvomex_test_sphere, args);
assert(isequal({c1, p1, e1}, {c2, p2, e2}), 'seed 7 gave cost %.17g then %.17g', c1, c2);
assert(isequal(r1.inputs, r2.inputs), 'seed 7 drew different points the second time');
distinct = numel(unique(cellfun(@(p) mat2str(p, 17), points, 'UniformOutput', false)));
assert(distinct > 1, 'seeds 1 to 5 all gave the point %s', mat2str(points{1}, 17));
end
