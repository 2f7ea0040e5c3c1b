function [x, fval, count, reached, timed_out, batches, sweep] = coordinate_sweep(fun, lb, ub, x, ...
                                                                                fval, settings, cap, ...
                                                                                clock, sweep, keep)
% The default scheme's pass over the variables, after its CMA-ES: each free
% variable in turn, the others held, is tried at 101 evenly spaced
% values across its range (one batch) and then on a ten times finer grid
% around the 3 lowest of them (one more; SWEEP_GRID), and takes the lowest
% value found. A cost that is a sum of one-variable terms, however many
% local minima each has, is solved by one pass wherever its basins are
% wider than the grid's spacing; a rotation-invariant method cannot see that
% structure (measured on the noiseless suite's separable Rastrigin
% functions, bench/bbob/results.md). The pass runs only when all of it fits
% in cap, and ends at the time limit or ObjectiveLimit. sweep is its state:
% [] to begin, or the one a checkpoint kept after a batch, to go on from;
% keep(sweep, x, fval, count, batches) gets it after every batch; batches
% counts its grids evaluated.
count = 0;
batches = 0;
reached = fval <= settings.objective_limit;
timed_out = false;
free = find(ub(:) > lb(:))';
if isempty(sweep)
  if reached || numel(free) * SWEEP_GRID().evaluations > cap
    return;
  end
  sweep = struct('variables', free, 'at', 1, 'stage', 'coarse', 'base', x, 'fval', fval, ...
    'values', [], 'costs', []);
end
phase = struct('state', sweep, 'ask', @(state) ask(state, lb, ub), 'tell', @tell);
[x, fval, count, reached, timed_out, batches, sweep] = run_batch_phase(phase, fun, lb, x, fval, ...
  settings, cap, clock, keep);
end

function [state, points] = ask(state, lb, ub)
% The values of the variable in turn at this stage, each in a copy of the
% point the pass stands at.
points = [];
if state.at > numel(state.variables)
  return;
end
k = state.variables(state.at);
grid = SWEEP_GRID();
spacing = (ub(k) - lb(k)) / (grid.points - 1);
if strcmp(state.stage, 'coarse')
  % Stepped from lb, the last point can round past ub.
  values = min(lb(k) + spacing * (0:grid.points - 1), ub(k));
else
  [~, order] = sort(state.costs);
  finer = spacing * [-grid.finer:-1, 1:grid.finer] / grid.finer;
  values = [];
  for centre = state.values(order(1:min(grid.kept, numel(order))))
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
if is_lower(lowest, state.fval)
  state.base(k) = state.values(at);
  state.fval = lowest;
end
state.at = state.at + 1;
state.stage = 'coarse';
state.values = [];
state.costs = [];
end
