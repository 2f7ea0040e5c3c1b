function [x, fval, report, timed_out, stopped] = finish_with_fminsearch(fun, lb, ub, x, fval, ...
                                                                      settings, cap, free, clock, report)
% The search works on a scaled problem: Octave's and MATLAB's fminsearch
% make their first simplex 5% of each start coordinate, so with the start
% point at 1 in every scaled variable the first steps are a small fraction
% of each variable's range, however large the point's coordinates. Every
% point it asks for is projected onto the box before fun sees it. It
% restarts from its best point while that improves and budget and time
% remain; the time limit ends it after any evaluation, and so does -Inf, the
% lowest cost. Watched, it reports every few evaluations as NLopt's methods
% do (phase_watch), and a stop ends it there.
range = ub(:) - lb(:);
scale = HYBRID_FIRST_STEP() * range(free) / 0.05;
local_options = optimset('Display', 'off', 'MaxIter', Inf, 'TolFun', 0, ...
  'TolX', min(settings.resolution(free) ./ scale));
local_options = optimset(local_options, settings.hybrid.options);
watched = phase_watch('active');
every = Inf;
if watched
  every = phase_watch('every');
end
local_cost('start', struct('cap', cap, 'x', x, 'f', fval, 'clock', clock, ...
  'max_time', settings.max_time, 'every', every));
cleanup = onCleanup(@() local_cost('stop'));
improved = true;
while improved && local_cost('left') > nnz(free) + 1 && ~local_cost('timed out') && ~local_cost('stopped')
  [base, before] = local_cost('best');
  local_options = optimset(local_options, 'MaxFunEvals', local_cost('left'));
  cost = @(z) local_cost(z, fun, base, scale, free, lb, ub);
  try
    fminsearch(cost, ones(nnz(free), 1), local_options);
  catch failure
    if ~any(strcmp(failure.identifier, {'tarvominLocal:budgetSpent', 'tarvominLocal:timeLimit', ...
        'tarvominLocal:lowestCost', 'tarvominLocal:stopped'}))
      rethrow(failure);
    end
  end
  [~, after] = local_cost('best');
  improved = is_lower(after, before) && after > -Inf;
end
[best_x, best_f, count] = local_cost('best');
timed_out = local_cost('timed out');
stopped = local_cost('stopped');
if watched && ~stopped
  stopped = phase_watch('report', count, 0, best_x, best_f, NaN);
end
report.funcCount = count;
report.fval = best_f;
report.improved = is_lower(best_f, fval);
report.message = sprintf('fminsearch made %d evaluations from the best point of the global search', ...
  count);
if timed_out
  report.message = sprintf('%s before the time limit of %s seconds passed', report.message, ...
    exact_text(settings.max_time));
elseif stopped
  report.message = [report.message ' before the call was stopped'];
end
if report.improved
  x = best_x;
  fval = best_f;
  report.message = [report.message ' and lowered its cost.'];
else
  report.message = [report.message ' and did not lower its cost.'];
end
end

function varargout = local_cost(z, fun, base, scale, free, lb, ub)
% The local search's cost of a scaled point, with the count of evaluations
% and the best point kept across its restarts. local_cost('start', s) with
% s.cap, s.x, s.f, s.clock, s.max_time and s.every (evaluations between
% the watch's reports), and local_cost('stop') open and close a local
% search; 'left', 'best', 'timed out' and 'stopped' read its state. Only
% one local search can be open at a time.
persistent state
if ischar(z)
  switch z
    case 'start'
      if ~isempty(state)
        fail('tarvomin:nestedCall', ['cannot start a search from inside the cost function ' ...
          'or an output function of another search: one search runs at a time']);
      end
      state = fun;
      state.count = 0;
      state.timed_out = false;
      state.stopped = false;
    case 'stop'
      state = [];
    case 'left'
      varargout{1} = state.cap - state.count;
    case 'best'
      varargout = {state.x, state.f, state.count};
    case 'timed out'
      varargout{1} = state.timed_out;
    case 'stopped'
      varargout{1} = state.stopped;
  end
  return;
end
if state.count >= state.cap
  error('tarvominLocal:budgetSpent', 'the local search has spent its budget');
end
if state.timed_out
  error('tarvominLocal:timeLimit', 'the time limit has passed');
end
if state.f == -Inf
  error('tarvominLocal:lowestCost', 'the cost reached -Inf');
end
if state.stopped
  error('tarvominLocal:stopped', 'the call was stopped');
end
x = base(:);
x(free) = x(free) + scale .* (z(:) - 1);
x = reshape(min(max(x, lb(:)), ub(:)), size(lb));
f = cost_of(fun, x);
state.count = state.count + 1;
if is_lower(f, state.f)
  state.f = f;
  state.x = x;
end
% One clock read per evaluation; fminsearch gets this cost and stops at its
% next request.
state.timed_out = ~(toc(state.clock) < state.max_time);
if mod(state.count, state.every) == 0
  state.stopped = phase_watch('report', state.count, 0, state.x, state.f, NaN);
end
varargout{1} = f;
end

function step = HYBRID_FIRST_STEP()
% The local search's first steps, as a fraction of each variable's range.
step = 1e-3;
end
