function problem = multistart_problem()
% MULTISTART_PROBLEM  The search settings of the multi-start example.
%   problem = multistart_problem() returns the bounds, resolutions, cycle
%   counts and target that example_multistart.m and multistart_job.sh use
%   for every seed, and the known minimum of objective1 for comparison.
n = 4;
problem.lower = -5 * ones(1, n);
problem.upper = 5 * ones(1, n);
problem.resolution = 1e-6 * ones(1, n);
problem.refinement_cycles = 100;
problem.subdomain_cycles = 40;   % at most 2 x 100 x 40 = 8000 evaluations per seed
problem.target = -Inf;           % spend the whole budget
problem.minimum = -39.16616570377141 * n;
problem.minimiser = -2.903534027771179 * ones(1, n);
end
