function [costs, stop] = evaluate_batch(fun, points, lb, settings, clock)
% fun at each row of points (full points, in lb's order), through the same
% cost bridge as the search: one call of a vectorised fun for all of them,
% otherwise one point at a time in lb's shape, with the time limit checked
% before each. costs holds one cost per point evaluated, which are the
% first of them; stop says why fewer than all were: '' for none, 'time' for
% the time limit, 'limit' for a cost at or below ObjectiveLimit (after which
% nothing more is evaluated).
stop = '';
remaining = settings.max_time - toc(clock);
if ~(remaining > 0)
  costs = zeros(0, 1);
  stop = 'time';
  return;
end
try
  [costs, code] = tarvomin_mex('batch', fun, lb, points, settings.objective_limit, remaining, ...
    settings.use_vectorized);
catch failure
  raise_as_tarvomin(failure);
end
if code == 1
  stop = 'limit';
elseif code == 2
  stop = 'time';
end
end
