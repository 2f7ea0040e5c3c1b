function r = nlopt_task(task)
% One run of nlopt_study: the tarvomin variant task.fun with HybridFcn
% task.method ('' for none) on one problem, one seed, one budget. The error
% is the lowest cost the run evaluated minus the problem's optimum.
[p, cost, read] = study_problem(task.kind, task.dimension, task.budget);
% task.calls > 1: that many calls with a share of the budget each and
% seeds of their own, each finished locally; the best counts.
local = 0;
try
  for k = 1:task.calls
    options = {'MaxFunctionEvaluations', floor(task.budget / task.calls), 'Display', 'off', ...
               'Seed', task.calls * (task.seed - 1) + k};
    if ~isempty(task.method)
      options = [options, {'HybridFcn', task.method}]; %#ok<AGROW>
    end
    [~, ~, ~, output] = feval(task.fun, cost, p.lower, p.upper, options{:});
    if isfield(output, 'hybrid')
      local = local + output.hybrid.funcCount;
    end
  end
catch failure
  % The counting cost ends a run that asks for more than the budget; no
  % variant should, so this is recorded rather than hidden.
  if ~strcmp(failure.identifier, 'bench:budget')
    rethrow(failure);
  end
  local = -1;
end
state = read();
r = struct('error', min(state.costs) - p.optimum, 'evaluations', state.count, 'local', local);
end
