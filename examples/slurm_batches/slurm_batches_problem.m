function problem = slurm_batches_problem()
% SLURM_BATCHES_PROBLEM  The problem and options of the cluster batches example.
%   problem.cost is the name of the one-point cost, a function the tasks
%   find on their path (this folder); lb and ub its box (rows, as the batch
%   rows are); options tarvomin's options, the default scheme; least_rows
%   the smallest batch that goes to the cluster (smaller ones, the
%   sequential steps of the scheme, are evaluated in the session).
problem.cost = 'slurm_batches_simulation';
problem.lb = -3 * ones(1, 3);
problem.ub = 3 * ones(1, 3);
problem.options = {'MaxFunctionEvaluations', 250, 'Display', 'off'};
problem.least_rows = 4;
end
