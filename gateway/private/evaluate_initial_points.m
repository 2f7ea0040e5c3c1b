function known = evaluate_initial_points(fun, lb, settings, clock)
% The caller's known points, evaluated once, in order, before any search:
% the lowest finite cost among them (NaN only when all are NaN), its point,
% the evaluations made and why they ended the call, if they did: 1 one
% reached ObjectiveLimit, 3 MaxTime passed (checked after each), NaN not.
count = size(settings.initial_points, 1);
known = struct('x', NaN(size(lb)), 'fval', NaN, 'funccount', 0, 'reason', NaN);
for k = 1:count
  x = reshape(settings.initial_points(k, :), size(lb));
  f = cost_of(fun, x);
  known.funccount = k;
  if f < known.fval || (isnan(known.fval) && ~isnan(f)) || k == 1
    known.x = x;
    known.fval = f;
  end
  if known.fval <= settings.objective_limit
    known.reason = 1;
    return;
  end
  if ~(toc(clock) < settings.max_time)
    known.reason = 3;
    return;
  end
end
end
