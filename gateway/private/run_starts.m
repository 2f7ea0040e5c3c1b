function [runs, stopped, call] = run_starts(fun, lb, ub, settings, callbacks, clock, call)
% One search per seed, in parallel when asked and possible, in step with a
% vectorised fun; the results do not depend on where or how a seed ran.
% The starts that the call's state has as ended are not run again.
seeds = settings.seed + (0:settings.starts - 1);
if settings.starts > 1 && settings.use_parallel
  left = seeds(~ismember(seeds, [call.runs.seed]));
  % A call resumed after all its starts ended (in its local finish, say)
  % runs none of them again.
  ran = isempty(left);
  new_runs = no_runs();
  if ~ran
    [new_runs, ran, resumed] = run_parallel(fun, lb, ub, settings, left, clock);
    % What the starts' own checkpoints held was made by the calls before.
    call.resumedFuncCount = call.resumedFuncCount + resumed;
  end
  if ran
    [runs, call] = gather_parallel(call, settings, lb, seeds, left, new_runs);
    stopped = report_parallel(runs, settings, callbacks);
    return;
  end
end
% The starts in step keep no checkpoint: with one (UseParallel's batches,
% parallel_batches) the search runs as a one-point fun's.
if settings.use_vectorized && isempty(settings.checkpoint)
  [runs, stopped] = run_in_step(fun, lb, ub, settings, callbacks, seeds, clock);
  return;
end
[runs, stopped, call] = run_serial(fun, lb, ub, settings, callbacks, seeds, clock, call);
end

function [runs, stopped, call] = run_serial(fun, lb, ub, settings, callbacks, seeds, clock, call)
show_iter = strcmp(settings.display, 'iter');
% The watch (the stall rule, and in a scheme the display and the
% functions) takes every cycle.
has_callbacks = ~isempty(callbacks.output) || ~isempty(callbacks.plot) || phase_watch('active');
scheme = ~isempty(settings.hybrid);
runs = no_runs();
stopped = false;
so_far = struct('evaluations', 0, 'iterations', 0, 'best', NaN, 'x', NaN(size(lb)));
for k = 1:numel(seeds)
  ended = find([call.runs.seed] == seeds(k), 1);
  if ~isempty(ended)
    runs(k) = call.runs(ended);
    so_far = after_start(so_far, runs(k));
    continue;
  end
  remaining = settings.max_time - toc(clock);
  if k > 1 && ~(remaining > 0)
    runs(k) = skipped_run(seeds(k), lb, 3);
    continue;
  end
  if show_iter && numel(seeds) > 1 && ~scheme
    fprintf('Start %d of %d, seed %d:\n', k, numel(seeds), seeds(k));
    print_cycle_header();
  end
  progress = [];
  if show_iter || has_callbacks
    progress = @(state, x, funccount, fval, iteration, boxwidth, show_line) ...
      report_progress(callbacks, so_far, state, x, funccount, fval, iteration, boxwidth, show_line);
  end
  [runs(k), boundary] = run_one(one_point_fun(fun, settings), lb, ub, settings, seeds(k), max(remaining, realmin), progress, ...
    has_callbacks, show_iter, keeper_of(call, settings, lb, seeds(k)));
  so_far = after_start(so_far, runs(k));
  call = after_run(call, settings, lb, runs(k), boundary);
  stopped = runs(k).reason == 2;
  if stopped
    for j = k + 1:numel(seeds)
      runs(j) = skipped_run(seeds(j), lb, 2);
    end
    return;
  end
end
end

function so_far = after_start(so_far, run)
so_far.evaluations = so_far.evaluations + run.funccount;
so_far.iterations = so_far.iterations + run.iterations;
if run.fval < so_far.best || isnan(so_far.best)
  so_far.best = run.fval;
  so_far.x = run.x;
end
end

function keeper = keeper_of(call, settings, lb, seed)
% How a start keeps the call's checkpoint: from the state saved for this
% seed, if any, writing the call's state with its own at cycle boundaries.
keeper = [];
if isempty(settings.checkpoint)
  return;
end
saved = [];
if isstruct(call.current) && call.current.seed == seed
  saved = call.current;
end
first_due = max(0, settings.checkpoint.interval - checkpoint_timer('elapsed'));
writer = @(bytes, counts, point, x, fval) write_checkpoint(setfield(setfield(call, 'current', ...
  boundary_state(seed, bytes, counts, point, x, fval)), 'stall', phase_watch('stall')), settings, ...
  lb); %#ok<SFLD>
keeper = struct('saved', saved, 'writer', writer, 'first_due', first_due);
end

function call = after_run(call, settings, lb, run, boundary)
% A start that ended on its own (its cycles or budget spent, or the
% objective limit reached) is kept; one stopped by an output function or
% the time limit keeps its latest boundary, to go on from.
if isempty(settings.checkpoint)
  return;
end
if run.reason == 0 || run.reason == 1
  call.runs(end + 1) = run;
  call.current = [];
  call.stall = phase_watch('stall');
  save_if_due(call, settings, lb);
elseif isstruct(boundary)
  call.current = boundary;
  call.stall = phase_watch('stall');
end
end

function [runs, call] = gather_parallel(call, settings, lb, seeds, left, new_runs)
% The starts run now and those ended before, in seed order. With a
% checkpoint each worker kept one of its own beside it (start_in_worker);
% once the call's checkpoint has the starts that ended, theirs go.
runs = no_runs();
for k = 1:numel(seeds)
  j = find(left == seeds(k), 1);
  if isempty(j)
    runs(k) = call.runs(find([call.runs.seed] == seeds(k), 1));
  else
    runs(k) = new_runs(j);
  end
end
if isempty(settings.checkpoint)
  return;
end
if ~isempty(left)
  ended = new_runs([new_runs.reason] == 0 | [new_runs.reason] == 1);
  call.runs = [call.runs, ended];
  write_checkpoint(call, settings, lb);
end
% Every ended start's own checkpoint goes, also one that a call killed
% between that write and this left behind.
for k = 1:numel(call.runs)
  side = start_checkpoint_file(settings.checkpoint.file, call.runs(k).seed);
  if isfile(side)
    delete(side);
  end
end
end
