function [runs, stopped] = run_starts(fun, lb, ub, settings, callbacks, clock)
% One search per seed, in parallel when asked and possible, in step with a
% vectorised fun; the results do not depend on where or how a seed ran.
seeds = settings.seed + (0:settings.starts - 1);
if settings.starts > 1 && settings.use_parallel
  [runs, ran] = run_parallel(fun, lb, ub, settings, seeds, clock);
  if ran
    stopped = report_parallel(runs, settings, callbacks);
    return;
  end
end
if settings.use_vectorized
  [runs, stopped] = run_in_step(fun, lb, ub, settings, callbacks, seeds, clock);
  return;
end
[runs, stopped] = run_serial(fun, lb, ub, settings, callbacks, seeds, clock);
end

function [runs, stopped] = run_serial(fun, lb, ub, settings, callbacks, seeds, clock)
show_iter = strcmp(settings.display, 'iter');
has_callbacks = ~isempty(callbacks.output) || ~isempty(callbacks.plot);
runs = struct('seed', {}, 'fval', {}, 'x', {}, 'funccount', {}, 'iterations', {}, 'reason', {});
stopped = false;
so_far = struct('evaluations', 0, 'iterations', 0, 'best', NaN, 'x', NaN(size(lb)));
for k = 1:numel(seeds)
  remaining = settings.max_time - toc(clock);
  if k > 1 && ~(remaining > 0)
    runs(k) = skipped_run(seeds(k), lb, 3);
    continue;
  end
  if show_iter && numel(seeds) > 1
    fprintf('Start %d of %d, seed %d:\n', k, numel(seeds), seeds(k));
    print_cycle_header();
  end
  progress = [];
  if show_iter || has_callbacks
    progress = @(state, x, funccount, fval, iteration, boxwidth, show_line) ...
      report_progress(callbacks, so_far, state, x, funccount, fval, iteration, boxwidth, show_line);
  end
  runs(k) = run_one(fun, lb, ub, settings, seeds(k), max(remaining, realmin), progress, ...
    has_callbacks, show_iter);
  so_far.evaluations = so_far.evaluations + runs(k).funccount;
  so_far.iterations = so_far.iterations + runs(k).iterations;
  if runs(k).fval < so_far.best || isnan(so_far.best)
    so_far.best = runs(k).fval;
    so_far.x = runs(k).x;
  end
  stopped = runs(k).reason == 2;
  if stopped
    for j = k + 1:numel(seeds)
      runs(j) = skipped_run(seeds(j), lb, 2);
    end
    return;
  end
end
end

function run = skipped_run(seed, lb, reason)
% A start that never ran: the time limit had passed (reason 3), or an
% output function had stopped the search (reason 2).
run = struct('seed', seed, 'fval', NaN, 'x', NaN(size(lb)), 'funccount', 0, ...
             'iterations', 0, 'reason', reason);
end
