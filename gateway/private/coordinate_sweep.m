function [x, fval, count, reached, timed_out, sweep] = coordinate_sweep(fun, lb, ub, x, fval, ...
                                                                       settings, cap, clock, sweep, keep)
% The default scheme's pass over the variables, after its CMA-ES: each free
% variable in turn, the others held, is tried at SWEEP_POINTS evenly spaced
% values across its range (one batch) and then on a ten times finer grid
% around the SWEEP_KEPT lowest of them (one more), and takes the lowest
% value found. A cost that is a sum of one-variable terms, however many
% local minima each has, is solved by one pass wherever its basins are
% wider than the grid's spacing; a rotation-invariant method cannot see that
% structure (measured on the noiseless suite's separable Rastrigin
% functions, bench/bbob/results.md). The pass runs only when all of it fits
% in cap, and ends at the time limit or ObjectiveLimit. sweep is its state:
% [] to begin, or the one a checkpoint kept after a batch, to go on from;
% keep(sweep, x, fval, count) gets it after every batch.
count = 0;
reached = fval <= settings.objective_limit;
timed_out = false;
free = find(ub(:) > lb(:))';
if isempty(sweep)
  if reached || numel(free) * EVALUATIONS_PER_VARIABLE() > cap
    return;
  end
  sweep = struct('variables', free, 'at', 1, 'stage', 'coarse', 'base', x, 'fval', fval, ...
    'values', [], 'costs', []);
end
phase = struct('state', sweep, 'ask', @(state) ask(state, lb, ub), 'tell', @tell);
[x, fval, count, reached, timed_out, sweep] = run_batch_phase(phase, fun, lb, x, fval, settings, ...
  cap, clock, keep);
end

function [state, points] = ask(state, lb, ub)
% The values of the variable in turn at this stage, each in a copy of the
% point the pass stands at.
points = [];
if state.at > numel(state.variables)
  return;
end
k = state.variables(state.at);
spacing = (ub(k) - lb(k)) / (SWEEP_POINTS() - 1);
if strcmp(state.stage, 'coarse')
  % Stepped from lb, the last point can round past ub.
  values = min(lb(k) + spacing * (0:SWEEP_POINTS() - 1), ub(k));
else
  [~, order] = sort(state.costs);
  finer = spacing * [-FINER_POINTS():-1, 1:FINER_POINTS()] / FINER_POINTS();
  values = [];
  for centre = state.values(order(1:min(SWEEP_KEPT(), numel(order))))
    near = centre + finer;
    values = [values, near(near >= lb(k) & near <= ub(k))]; %#ok<AGROW>
  end
end
points = repmat(state.base(:)', numel(values), 1);
points(:, k) = values(:);
end

function state = tell(state, points, costs)
k = state.variables(state.at);
% A NaN cost is never the lower one.
costs(isnan(costs)) = Inf;
state.values = [state.values, points(:, k)'];
state.costs = [state.costs, costs(:)'];
if strcmp(state.stage, 'coarse')
  state.stage = 'finer';
  return;
end
[lowest, at] = min(state.costs);
if lowest < state.fval
  state.base(k) = state.values(at);
  state.fval = lowest;
end
state.at = state.at + 1;
state.stage = 'coarse';
state.values = [];
state.costs = [];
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
