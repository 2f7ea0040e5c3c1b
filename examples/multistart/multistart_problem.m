function problem = multistart_problem()
% MULTISTART_PROBLEM  The problem and search options of the multi-start example.
%   problem = multistart_problem() returns the cost, the bounds and the
%   options that example_multistart.m and every task of multistart_job.sh
%   (through multistart_task.m) use, and the known minimum for comparison.
%   The cost is a sum of double wells: every variable has a deep well at
%   -2.9035 and a shallow one at 2.7468, so a box of N variables holds 2^N
%   local minima; the global minimum, -39.1662 * N, has every variable in
%   its deep well.
n = 4;
problem.cost = @(x) 0.5 * sum(x .^ 4 - 16 * x .^ 2 + 5 * x);
problem.lb = -5 * ones(1, n);
problem.ub = 5 * ones(1, n);
problem.budget = 8000;           % evaluations per seed, all of them spent
% The search alone (HybridFcn 'none'): the example is about its starts;
% the default scheme finds this minimum from one call.
problem.options = {'MaxFunctionEvaluations', problem.budget, 'RefinementCycles', 100, ...
  'Resolution', 1e-6, 'Display', 'off', 'HybridFcn', 'none'};
problem.minimum = -39.16616570377141 * n;
problem.minimiser = -2.903534027771179 * ones(1, n);
end
