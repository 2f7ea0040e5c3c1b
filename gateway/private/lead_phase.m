function lead = lead_phase(fun, lb, ub, settings, clock)
% The default scheme's first phase, before the search: NLopt's bobyqa from
% the box's center on a small share of the budget, which solves smooth
% costs in a few hundred evaluations (sbplx beyond many_variables free
% variables, default_scheme). lead.x and lead.fval are its best
% point (NaN when it did not run), lead.funccount its evaluations, lead.runs
% its runs of lead.method; lead.stopped is true when the watch stopped it
% (phase_watch). The time limit ends it after any evaluation.
lead = struct('x', NaN(size(lb)), 'fval', NaN, 'funccount', 0, 'reached', false, 'runs', 0, ...
  'stopped', false, 'method', 'bobyqa');
if isempty(settings.hybrid) || ~isfield(settings.hybrid, 'lead_share') || ...
    ~isfinite(settings.budget)
  return;
end
free = ub(:) > lb(:);
% lead_least per free variable (and one more) whatever the budget, since
% at small budgets bobyqa finds more than the phases after it would; at
% most lead_most of what the known points and the search leave, and 2 of
% that always for the finish.
room = settings.lead_room;
cap = floor(min([settings.hybrid.lead_most * room, room - 2, ...
  max(settings.hybrid.lead_share * settings.budget, settings.hybrid.lead_least * (nnz(free) + 1))]));
if cap < 2 || ~any(free) || ~(settings.max_time - toc(clock) > 0)
  return;
end
x = lb + (ub - lb) / 2;
% The center through the same checks as every other evaluation. A NaN or
% Inf there is no reason to stop: bobyqa goes on from it, and the first
% finite cost improves on it; -Inf reaches every objective limit.
[fval, stop] = evaluate_batch(fun, x(:)', lb, settings, clock);
if strcmp(stop, 'time')
  return;
end
lead.funccount = 1;
lead.x = x;
lead.fval = fval;
lead.reached = lead.fval <= settings.objective_limit;
fun = one_point_fun(fun, settings);
step = settings.hybrid.lead_step * (ub - lb);
method = 'bobyqa';
if nnz(free) > settings.hybrid.many_variables
  method = 'sbplx';
end
lead.method = method;
tolerance = reshape(settings.resolution, size(lb));
while ~lead.reached && cap - lead.funccount >= 1
  remaining = settings.max_time - toc(clock);
  if ~(remaining > 0)
    return;
  end
  [progress, every] = local_progress(lead.funccount, lead.runs);
  try
    [f, z, made, code] = tarvomin_mex('local', fun, lb, ub, lead.x, lead.fval, method, step, ...
      cap - lead.funccount, tolerance, settings.objective_limit, remaining, progress, every);
  catch failure
    raise_as_tarvomin(failure);
  end
  lead.funccount = lead.funccount + made;
  lead.runs = lead.runs + 1;
  lead.reached = code == 2;
  % A run that the time limit ended keeps its best too.
  improved = is_lower(f, lead.fval);
  if improved
    lead.x = z;
    lead.fval = f;
  end
  if ~isempty(progress)
    lead.stopped = ~isempty(phase_watch('why')) || ...
      phase_watch('report', lead.funccount, lead.runs, lead.x, lead.fval, NaN);
  end
  if ~improved || code == 6 || lead.stopped
    break;
  end
  step = step * 0.1;
end
end
