function [x, fval, count, reached, timed_out] = coordinate_sweep(fun, lb, ub, x, fval, settings, ...
                                                                cap, clock)
% The default scheme's pass over the variables, after its CMA-ES: each free
% variable in turn, the others held, is tried at SWEEP_POINTS evenly spaced
% values across its range and then on a ten times finer grid around the
% SWEEP_KEPT lowest of them, and takes the lowest value found. A cost that
% is a sum of one-variable terms, however many local minima each has, is
% solved by one pass wherever its basins are wider than the grid's spacing;
% a rotation-invariant method cannot see that structure (measured on the
% noiseless suite's separable Rastrigin functions, bench/bbob/results.md).
% The pass runs only when all of it fits in cap, and ends at the time limit
% or ObjectiveLimit.
count = 0;
reached = fval <= settings.objective_limit;
timed_out = false;
free = find(ub(:) > lb(:))';
if reached || numel(free) * EVALUATIONS_PER_VARIABLE() > cap
  return;
end
for k = free
  spacing = (ub(k) - lb(k)) / (SWEEP_POINTS() - 1);
  % Stepped from lb, the last point can round past ub.
  coarse = min(lb(k) + spacing * (0:SWEEP_POINTS() - 1), ub(k));
  [values, costs, timed_out] = try_values(fun, x, k, coarse, settings, clock);
  [~, order] = sort(costs);
  finer = spacing * [-FINER_POINTS():-1, 1:FINER_POINTS()] / FINER_POINTS();
  for centre = values(order(1:min(SWEEP_KEPT(), numel(order))))
    if timed_out || min(costs) <= settings.objective_limit
      break;
    end
    near = centre + finer;
    [more_values, more_costs, timed_out] = try_values(fun, x, k, near(near >= lb(k) & near <= ub(k)), ...
      settings, clock);
    values = [values, more_values];
    costs = [costs, more_costs];
  end
  count = count + numel(costs);
  [lowest, at] = min(costs);
  if lowest < fval
    x(k) = values(at);
    fval = lowest;
  end
  reached = fval <= settings.objective_limit;
  if reached || timed_out
    return;
  end
end
end

function [values, costs, timed_out] = try_values(fun, x, k, values, settings, clock)
% fun at x with variable k at each of values in turn; it stops after the
% first that reaches ObjectiveLimit or once the time limit has passed.
costs = Inf(size(values));
timed_out = false;
for i = 1:numel(values)
  if ~(settings.max_time - toc(clock) > 0)
    timed_out = true;
    values = values(1:i - 1);
    costs = costs(1:i - 1);
    return;
  end
  x(k) = values(i);
  f = cost_of(fun, x);
  % A NaN cost is never the lower one.
  if ~isnan(f)
    costs(i) = f;
  end
  if f <= settings.objective_limit
    values = values(1:i);
    costs = costs(1:i);
    return;
  end
end
end

function n = EVALUATIONS_PER_VARIABLE()
% At most: the coarse grid and the finer ones around the kept points.
n = SWEEP_POINTS() + 2 * FINER_POINTS() * SWEEP_KEPT();
end

function n = SWEEP_POINTS()
% The coarse grid across a variable's range.
n = 101;
end

function n = FINER_POINTS()
% The finer grid's points on each side of a kept coarse point, out to its
% neighbours.
n = 10;
end

function n = SWEEP_KEPT()
% The lowest coarse points looked at again on the finer grid.
n = 3;
end
