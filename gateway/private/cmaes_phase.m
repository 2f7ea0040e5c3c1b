function [x, fval, count, reached, timed_out, record] = cmaes_phase(fun, lb, ub, x, fval, settings, ...
                                                                   cap, clock, record, keep)
% The evolution strategy with covariance matrix adaptation on the whole of
% its cap, a generation per batch: its first run from x with a step of
% cmaes_step of each range, later runs restarted with a larger or a smaller
% population by the budget each regime has spent, until the cap, the time
% limit or ObjectiveLimit ends it. record is its state (a column of
% doubles): [] to begin, or the one a checkpoint kept after a generation,
% to go on from; keep(record, x, fval, count) gets it after every
% generation. Variables with lb == ub stay at their value. Beyond
% many_variables free variables the covariance is diagonal, so that a
% generation costs time linear in them (a full one costs their square per
% point and, at 100 of them, its eigendecomposition more than every cost
% we measured of cheap functions).
free = find(ub(:) > lb(:));
if isempty(record)
  diagonal = numel(free) > settings.hybrid.many_variables;
  record = call_mex('start', lb(free), ub(free), x(free), settings.hybrid.cmaes_step, ...
    CMAES_RESTART_STEP(), settings.hybrid.cmaes_tolerance, settings.seed, diagonal, ...
    settings.hybrid.cmaes_small_share);
end
phase = struct('state', record, 'ask', @(state) ask(state, lb, free), ...
  'tell', @(state, points, costs) call_mex('tell', state, costs));
[x, fval, count, reached, timed_out, record] = run_batch_phase(phase, fun, lb, x, fval, settings, ...
  cap, clock, keep);
end

function [state, points] = ask(state, lb, free)
% A generation as full points: the fixed variables at their value.
[state, moving] = call_mex('ask', state);
points = repmat(lb(:)', size(moving, 1), 1);
points(:, free) = moving;
end

function varargout = call_mex(action, varargin)
varargout = cell(1, max(1, nargout));
try
  [varargout{:}] = tarvomin_mex('cmaes', action, varargin{:});
catch failure
  raise_as_tarvomin(failure);
end
end

function step = CMAES_RESTART_STEP()
% A restarted run's first step, a fraction of each range (the large
% population's; the small population's is a random part of it).
step = 0.2;
end
