function p = hybrid_check_problem(kind, dimension, budget)
% Problems outside the tuning set, for checking the chosen constants:
% 6 Schwefel on [-500, 500], 7 Levy on [-10, 10], 8 the landscape example's
% surface on [-5, 5]^2 (dimension ignored), 9 Styblinski-Tang on [-5, 5].
% Resets the counting cost.
switch kind
  case 6
    name = 'Schwefel';
    h = 500;
    optimum = 0;
  case 7
    name = 'Levy';
    h = 10;
    optimum = 0;
  case 9
    name = 'Styblinski-Tang';
    h = 5;
    optimum = 0;
  otherwise
    name = 'landscape';
    h = 5;
    dimension = 2;
    optimum = landscape_optimum();
end
hybrid_check_cost([], 'start', kind, budget);
p = struct('name', name, 'kind', kind, 'dimension', dimension, 'lower', -h * ones(dimension, 1), ...
           'upper', h * ones(dimension, 1), 'optimum', optimum);
end

% The deepest well's bottom, polished from the neighbourhood the example's
% help names; the global minimum of the surface.
function f = landscape_optimum()
persistent best
if isempty(best)
  cost = @(z) landscape_cost(z(1), z(2));
  options = optimset('TolX', 1e-14, 'TolFun', 1e-15, 'MaxFunEvals', 1e5, 'MaxIter', 1e5);
  z = fminsearch(cost, [-1.6; -2.1], options);
  z = fminsearch(cost, z, options);
  best = cost(z);
end
f = best;
end
