function stop = report_progress(callbacks, so_far, state, x, funccount, fval, iteration, boxwidth, ...
                                show_line)
% Called by the search after each subdomain cycle ('iter'), and once more
% at the end ('last') when the display has not shown the last cycle yet.
% The display shows this start's own cycles; the output functions see the
% whole call, with the counts running on across the starts made before
% this one and the best of all of them. In a scheme of phases the watch
% shows the lines and asks the functions (phase_watch).
scheme = phase_watch('scheme');
if scheme
  show_line = false;
end
if show_line
  fprintf('%10d %12d %16.8g %11.3g\n', iteration, funccount, fval, boxwidth);
  flush_output();
end
stop = false;
if ~strcmp(state, 'iter')
  return;
end
funccount = funccount + so_far.evaluations;
iteration = iteration + so_far.iterations;
if so_far.evaluations > 0 && (so_far.best < fval || isnan(fval))
  fval = so_far.best;
  x = so_far.x;
end
if scheme
  stop = phase_watch('report', funccount, iteration, x, fval, boxwidth);
  return;
end
stop = call_output_functions(callbacks, x, progress_values(funccount, fval, iteration, boxwidth), ...
  'iter');
if ~stop && phase_watch('active')
  % The stall rule of the search alone.
  stop = phase_watch('report', funccount, iteration, x, fval, boxwidth);
end
end
