function [progress, every] = local_progress(count, iterations)
% What the MEX's local and CMA-ES forms call every `every` evaluations
% while a method runs: the watch's report, counted from count and
% iterations of the phase ([] when nothing watches, so that a cheap cost
% pays nothing for it). The handle is one made once, without captured
% values: making a closure per run or generation cost more than its calls.
persistent report
progress = [];
every = 1;
if phase_watch('active')
  if isempty(report)
    report = @(made, x, fval, more) phase_watch('local', made, x, fval, more);
  end
  phase_watch('offset', count, iterations);
  every = phase_watch('every');
  progress = report;
end
end
