function [runs, stopped] = run_in_step(fun, lb, ub, settings, callbacks, seeds, clock)
% The starts advance together with a vectorised fun: one call per step
% with the points of every start still running, one point per row. A single
% start shows its cycles as the search alone does; several are shown as
% starts side by side are, one line and one output-function iteration per
% start once all have ended.
show_iter = strcmp(settings.display, 'iter');
% The watch (the stall rule, and in a scheme the display and the
% functions) takes every cycle of a start alone.
has_callbacks = ~isempty(callbacks.output) || ~isempty(callbacks.plot) || phase_watch('active');
alone = isscalar(seeds);
progress = [];
if alone && (show_iter || has_callbacks)
  so_far = struct('evaluations', 0, 'iterations', 0, 'best', NaN, 'x', NaN(size(lb)));
  progress = @(state, x, funccount, fval, iteration, boxwidth, show_line) ...
    report_progress(callbacks, so_far, state, x, funccount, fval, iteration, boxwidth, show_line);
end
remaining = max(settings.max_time - toc(clock), realmin);
try
  [fvals, xs, funccounts, iterations, reasons] = tarvomin_mex('vectorized', fun, lb, ub, ...
    settings.resolution, settings.refinement_cycles, settings.subdomain_cycles, seeds, ...
    settings.objective_limit, remaining, progress, alone && has_callbacks, alone && show_iter, ...
    settings.search_evaluations);
catch failure
  raise_as_tarvomin(failure);
end
points = arrayfun(@(k) reshape(xs(:, k), size(lb)), 1:numel(seeds), 'UniformOutput', false);
runs = struct('seed', num2cell(seeds), 'fval', num2cell(fvals'), 'x', points, ...
  'funccount', num2cell(funccounts'), 'iterations', num2cell(iterations'), ...
  'reason', num2cell(reasons'));
if alone
  stopped = runs.reason == 2;
elseif show_iter || has_callbacks
  stopped = report_parallel(runs, settings, callbacks);
else
  stopped = false;  % no lines to show and no functions to ask: a cheap call stays cheap
end
end
