function [progress, every] = local_progress(count, iterations)
% What the MEX's local form calls every `every` evaluations while a local
% method runs: the watch's report, with the phase's count before this run
% and its iterations ([] when nothing watches, so that a cheap cost pays
% nothing for it).
progress = [];
every = 1;
if phase_watch('active')
  every = phase_watch('every');
  progress = @(made, x, fval) phase_watch('report', count + made, iterations, x, fval, NaN);
end
end
