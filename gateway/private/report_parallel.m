function stopped = report_parallel(runs, settings, callbacks)
% The starts ran side by side: the display shows one line per start and
% the output and plot functions see each start as one iteration, in seed
% order, once all have ended (in a scheme of phases, through the watch).
stopped = false;
if strcmp(settings.display, 'iter')
  fprintf('%10s %12s %12s %16s %9s\n', 'start', 'seed', 'f-count', 'best f(x)', 'exitflag');
  for k = 1:numel(runs)
    fprintf('%10d %12d %12d %16.8g %9d\n', k, runs(k).seed, runs(k).funccount, runs(k).fval, ...
      exit_flag_of(runs(k).reason));
  end
  flush_output();
end
evaluations = 0;
best = Inf;
best_x = NaN(size(runs(1).x));
for k = 1:numel(runs)
  evaluations = evaluations + runs(k).funccount;
  if runs(k).fval < best
    best = runs(k).fval;
    best_x = runs(k).x;
  end
  if phase_watch('scheme') && ~isfield(settings.hybrid, 'lead_share')
    % In a scheme of phases the watch counts from the lead's end (the
    % default scheme's starts are whole calls, each one iteration here).
    if phase_watch('active') && phase_watch('report', evaluations, k, best_x, best, NaN)
      stopped = true;
      return;
    end
    continue;
  end
  values = progress_values(evaluations, best, k, NaN);
  if call_output_functions(callbacks, best_x, values, 'iter')
    stopped = true;
    return;
  end
end
end
