function [x, fval, count, reached, message, timed_out] = cmaes_phase(fun, lb, ub, x, fval, ...
                                                                   settings, cap, clock)
% pagmo2's CMA-ES inside the MEX on the whole of its cap: its first run from
% x, each later one from a uniform point with a doubled population, until
% the cap, the time limit or ObjectiveLimit ends it.
remaining = settings.max_time - toc(clock);
if ~(remaining > 0)
  count = 0;
  reached = false;
  message = '';
  timed_out = true;
  return;
end
try
  [f, z, count, code, message] = tarvomin_mex('cmaes', fun, lb, ub, x, fval, ...
    settings.hybrid.cmaes_step, cap, settings.hybrid.cmaes_tolerance, settings.objective_limit, remaining, ...
    settings.seed);
catch failure
  raise_as_tarvomin(failure);
end
if f < fval
  x = z;
  fval = f;
end
% As NLopt's codes: 2 the objective limit, 6 the time limit.
reached = code == 2 || fval <= settings.objective_limit;
timed_out = code == 6;
end
