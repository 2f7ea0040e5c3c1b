function [p, cost, read] = study_problem(kind, dimension, budget)
% A study's problem with its counting cost and the reader of that cost's
% record: the peers comparison's kinds 1 to 5 (optimum 0), or a check
% problem of hybrid_check_problem.
if kind <= 5
  p = bench_problem(kind, dimension, budget);
  p.optimum = 0;
  cost = @objective1;
  read = @() objective1([], 'read');
else
  p = hybrid_check_problem(kind, dimension, budget);
  cost = @hybrid_check_cost;
  read = @() hybrid_check_cost([], 'read');
end
end
