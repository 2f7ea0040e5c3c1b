function [x, fval, exitflag, output, message, call] = run_whole_starts(fun, lb, ub, options, ...
                                                                   settings, callbacks, clock, call, known)
% The default scheme's Starts: each start is the whole call with its seed
% (its lead, search and finish on the whole budget, exactly the call with
% that seed alone), one after another or side by side with UseParallel
% (run_parallel), with the same bits. The best is the result (a tie goes to
% the lower seed); output.starts holds each whole start's seed, fval,
% funcCount and exitflag, output.hybrid the best start's finish. The known
% points are evaluated once, by the call, and the result when no start
% found a lower cost. Display 'iter', output and plot functions see each
% start as one iteration once all have ended. With a checkpoint each start
% keeps one of its own beside the call's (file.seed<seed>): a resumed call
% takes a finished start's result from it without calling fun, goes on
% inside a start that was cut short, and removes them once it is complete.
seeds = settings.seed + (0:settings.starts - 1);
one_start = start_options(options, settings);
outputs = {};
stopped = false;
if ~isnan(known.reason)
  % A known point reached ObjectiveLimit, or MaxTime passed: no start.
  runs = arrayfun(@(seed) skipped_run(seed, lb, max(known.reason, 1)), seeds);
else
  ran = false;
  if settings.use_parallel
    [runs, ran, resumed, outputs] = run_parallel(fun, lb, ub, settings, seeds, clock, one_start);
  end
  if ~ran
    [runs, outputs, resumed] = run_serial(fun, lb, ub, settings, seeds, clock, one_start);
  end
  call.resumedFuncCount = call.resumedFuncCount + resumed;
  stopped = report_parallel(runs, settings, callbacks);
end
[x, fval, exitflag, output, message] = best_start(runs, outputs, stopped, known, settings);
% A start the stall rule ended (reason 4) ended on its own.
complete = ~stopped && all([runs.reason] <= 1 | [runs.reason] == 4) && exitflag ~= -5 && ...
  toc(clock) < settings.max_time;
call = end_call(call, settings, lb, x, fval, exitflag, output, message, complete);
if complete && ~isempty(settings.checkpoint)
  % The call's checkpoint holds the result: the starts' own go.
  for seed = seeds
    side = start_checkpoint_file(absolute_file(settings.checkpoint.file), seed);
    if isfile(side)
      delete(side);
    end
  end
end
end

function one_start = start_options(options, settings)
% A start's options: the call's, but for what concerns the call as a
% whole (the starts, the seed, the known points, the time, the display and
% callbacks, the workers and the checkpoint, which is the start's own).
call_only = {'Starts', 'Seed', 'InitialPoints', 'MaxTime', 'Display', 'OutputFcn', 'PlotFcn', ...
  'UseParallel', 'Workers', 'CheckpointFile', 'CheckpointInterval'};
one_start = rmfield(options, intersect(fieldnames(options), call_only));
one_start.Display = 'off';
if ~isempty(settings.checkpoint)
  % A worker may run elsewhere than this session's folder.
  one_start.CheckpointFile = absolute_file(settings.checkpoint.file);
  one_start.CheckpointInterval = settings.checkpoint.interval;
end
end

function [runs, outputs, resumed] = run_serial(fun, lb, ub, settings, seeds, clock, one_start)
runs = arrayfun(@(seed) skipped_run(seed, lb, 3), seeds);
outputs = cell(1, numel(seeds));
resumed = 0;
deadline = seconds_now() + settings.max_time - toc(clock);
for k = 1:numel(seeds)
  if k > 1 && ~(settings.max_time - toc(clock) > 0)
    break;
  end
  result = start_in_worker(fun, lb, ub, one_start, seeds(k), deadline, []);
  if ~isempty(result.error)
    rethrow(result.error);
  end
  outputs{k} = result.output;
  runs(k) = struct('seed', seeds(k), 'fval', result.fval, 'x', result.x, ...
    'funccount', result.output.funcCount, 'iterations', result.output.iterations, ...
    'reason', reason_of(result.exitflag));
  if isfield(result.output, 'checkpoint')
    resumed = resumed + result.output.checkpoint.resumedFuncCount;
  end
end
end

function [x, fval, exitflag, output, message] = best_start(runs, outputs, stopped, known, settings)
% The best start's result and output, its counts those of all starts (and
% the known points), its message saying which start it is.
best = best_run(runs);
x = runs(best).x;
fval = runs(best).fval;
reason = runs(best).reason;
if stopped
  reason = 2;
elseif reason == 0 && any([runs.reason] == 3)
  % The time limit cut a later start short, or left it out.
  reason = 3;
end
flags = start_flags(runs);
exitflag = exit_flag_of(reason);
if reason == 0
  % -2 when the best start, and so every one, found no finite cost.
  exitflag = flags(best);
end
if isempty(outputs) || isempty(outputs{best})
  output = output_struct(settings, 0, 0, stop_message(max(reason, 1), settings, 0));
else
  output = outputs{best};
  if isfield(output, 'checkpoint')
    output = rmfield(output, 'checkpoint');
  end
  output.seed = settings.seed;
  output.message = sprintf('%s The best of %d starts is seed %d.', output.message, ...
    settings.starts, runs(best).seed);
  if reason == 2
    output.message = [stop_message(2, settings, 0) ' ' output.message];
  end
end
output.funcCount = sum([runs.funccount]) + known.funccount;
output.iterations = sum([runs.iterations]);
output.starts = [[runs.seed]', [runs.fval]', [runs.funccount]', flags'];
message = output.message;
if known.funccount > 0
  [x, fval, output.initialPoints, message] = take_known_point(known, x, fval, message, ...
    isnan(known.reason));
  output.message = message;
  if exitflag == -2 && isfinite(fval)
    exitflag = 0;   % a known point has a finite cost
  end
end
output = phases_of_starts(output, outputs, known, fval);
if isfield(output, 'hybrid')
  message = [message ' ' output.hybrid.message];
end
end

function flags = start_flags(runs)
% Each start's own exit flag: -2 for one that spent its budget without a
% finite cost (no_finite_cost), which its reason does not tell apart.
flags = exit_flag_of([runs.reason]);
none = [runs.reason] == 0 & [runs.funccount] > 0 & (isnan([runs.fval]) | [runs.fval] == Inf);
flags(none) = -2;
end

function output = phases_of_starts(output, outputs, known, fval)
% output.phases: the known points', then every start's phases in seed
% order, so that they count every evaluation of the call; the bests run on
% across the starts (phases_report).
if ~isfield(output, 'phases')
  return;
end
phases = phase_record('initialPoints', known.funccount, 0, known.fval);
for k = 1:numel(outputs)
  if isstruct(outputs{k}) && isfield(outputs{k}, 'phases')
    phases = [phases, outputs{k}.phases]; %#ok<AGROW>
  end
end
output.phases = phases_report(phases, fval);
end
