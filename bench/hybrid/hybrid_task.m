function r = hybrid_task(task)
% One run of the study: the tarvomin variant task.fun on one problem, one
% seed, one budget. The error is the lowest cost the run evaluated minus
% the problem's optimum, so that a point seen but not returned counts the
% same way as in the peers comparison.
[p, cost, read] = study_problem(task.kind, task.dimension, task.budget);
options = {'MaxFunctionEvaluations', task.budget, 'Display', 'off', 'Seed', task.seed};
if task.hybrid
  options = [options, {'HybridFcn', @fminsearch}];
end
local = 0;
try
  [~, ~, ~, output] = feval(task.fun, cost, p.lower, p.upper, options{:});
  if isfield(output, 'hybrid')
    local = output.hybrid.funcCount;
  end
catch failure
  % The counting cost ends a run that asks for more than the budget; no
  % tarvomin variant should, so this is recorded rather than hidden.
  if ~strcmp(failure.identifier, 'bench:budget')
    rethrow(failure);
  end
  local = -1;
end
state = read();
r = struct('error', min(state.costs) - p.optimum, 'evaluations', state.count, 'local', local);
end
