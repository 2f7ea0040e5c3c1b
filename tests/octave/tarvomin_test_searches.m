function results = tarvomin_test_searches()
% Results of a few tarvomin searches, for comparing one build with another:
% one that spends its budget, one that reaches its limit, and one with an
% output function and a display line for each of its cycles, of the search
% alone; and one of the default scheme. Each result is {x, fval, exitflag,
% output, printed text}.
searches = {
  {@tarvomex_test_sphere, [-2 -1 0], [3 2 4], {'MaxFunEvals', 3000, 'Seed', 5, 'HybridFcn', 'none'}}
  {@(x) sum(abs(x(:) - 0.3)), -ones(2, 2), ones(2, 2), {'ObjectiveLimit', 1e-3, 'RefinementCycles', 20, 'Seed', 2^31 - 4, 'HybridFcn', 'none'}}
  {@tarvomex_test_sphere, -ones(5, 1), ones(5, 1), {'SubdomainCycles', 8, 'RefinementCycles', 7, ...
    'Resolution', 1e-6, 'Display', 'iter', 'OutputFcn', @(x, values, state) false, 'HybridFcn', 'none'}}
};
if tarvomin_test_runs('tarvomin:defaultUnavailable', 'MaxFunEvals', 40)
  % The default scheme runs only in a build with NLopt and pagmo2.
  searches{end + 1} = {@(x) sum((x - 0.2) .^ 2) + 3 * (x(1) - x(2)) ^ 2, -ones(1, 4), ones(1, 4), ...
    {'MaxFunEvals', 2500, 'Seed', 9}};
end
results = cellfun(@run_search, searches, 'UniformOutput', false);
end

function result = run_search(search)
[fun, lb, ub, options] = search{:};
text = evalc('[x, fval, exitflag, output] = tarvomin(fun, lb, ub, struct(''Display'', ''off''), options{:});');
result = {x, fval, exitflag, output, text};
end
