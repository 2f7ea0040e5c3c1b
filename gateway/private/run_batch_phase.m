function [x, fval, count, reached, timed_out, batches, state] = run_batch_phase(phase, fun, lb, x, ...
                                                                             fval, settings, cap, ...
                                                                             clock, keep)
% One ask/tell phase of the default scheme on at most cap evaluations. The
% phase only proposes points and takes their costs; this loop owns the rest:
% each batch is evaluated as every batch is (evaluate_batch: one call of a
% vectorised fun), the lowest cost is kept (NaN never, -Inf always), and the
% phase ends at the cap, the time limit, ObjectiveLimit or when it has
% nothing more to ask. After every batch told, keep(state, x, fval, count,
% batches) gets where the phase stands, for the checkpoint ([] for none);
% after every batch evaluated the watch reports it, and may end the phase
% (phase_watch). batches counts those evaluated.
%   phase.state                      the phase's own state, saved as it is
%   phase.ask(state)                 -> [state, points]: the next batch, one
%                                       full point per row ([] for none)
%   phase.tell(state, points, costs) -> state
state = phase.state;
watched = phase_watch('active');
count = 0;
batches = 0;
reached = fval <= settings.objective_limit;
timed_out = false;
while ~reached && count < cap
  [asked, points] = phase.ask(state);
  if isempty(points)
    break;
  end
  take = min(size(points, 1), cap - count);
  [costs, stop] = evaluate_batch(fun, points(1:take, :), lb, settings, clock);
  count = count + numel(costs);
  batches = batches + ~isempty(costs);
  [lowest, at] = min(costs);
  if ~isempty(costs) && (lowest < fval || (isnan(fval) && ~isnan(lowest)))
    x = reshape(points(at, :), size(lb));
    fval = lowest;
  end
  reached = fval <= settings.objective_limit;
  timed_out = strcmp(stop, 'time');
  stopped = watched && phase_watch('report', count, batches, x, fval, NaN);
  if numel(costs) < size(points, 1)
    % A batch cut short by the cap, the time limit or the objective limit
    % is never told: the phase ends here.
    break;
  end
  state = phase.tell(asked, points, costs);
  if ~isempty(keep)
    keep(state, x, fval, count, batches);
  end
  if stopped
    break;
  end
end
end
