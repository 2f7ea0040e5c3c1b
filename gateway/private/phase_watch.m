function answer = phase_watch(action, varargin)
% What the user watches and steers while a scheme of phases runs (the
% default scheme, or a search and its finish): the display's lines, the
% output and plot functions and the stall rule, with the call's own count of
% evaluations and its best so far, whichever phase made them. The phases
% tell it where they stand; it answers whether to stop.
%   phase_watch('start', settings, callbacks)  at the start of a call
%   phase_watch('active')       true when anything watches: the phases
%                               report only then, so that a call nobody
%                               watches costs nothing for it
%   phase_watch('scheme')       true when the watch shows the lines and
%                               calls the functions; with the search alone
%                               (HybridFcn 'none') the search does, and the
%                               watch keeps only the stall rule
%   phase_watch('base', count, iterations)  the call's count and iterations
%                               before the phases that follow (the finish's
%                               count from there)
%   phase_watch('phase', name, count, iterations, x, fval)  a phase begins,
%                               count and iterations after base
%   phase_watch('report', count, iterations, x, fval, spread) -> stop, after
%                               a batch, a cycle or a local method's steps:
%                               count and iterations the phase's own
%   phase_watch('why')          '' while nothing stopped the call; 'output'
%                               when an output or plot function asked to
%                               stop, 'stall' when the stall rule did
%   phase_watch('every')        evaluations between a local method's reports
%   phase_watch('where')        the phase that runs, or ran last
%   phase_watch('last', count, fval)  the display's last line, if not shown
% An output function's stop and the stall rule hold until the next start.
persistent w
answer = [];
switch action
  case 'start'
    w = watch_of(varargin{:});
  case 'active'
    answer = ~isempty(w) && w.active;
  case 'scheme'
    answer = ~isempty(w) && w.scheme;
  case 'base'
    [w.base_count, w.base_iterations] = deal(varargin{:});
  case 'phase'
    [w.phase, w.phase_count, w.phase_iterations, x, fval] = deal(varargin{:});
    w = take_best(w, x, fval);
    if w.show_iter
      w = show_line(w, w.base_count + w.phase_count, NaN);
    end
  case 'report'
    [w, answer] = report(w, varargin{:});
  case 'why'
    answer = '';
    if ~isempty(w)
      answer = w.why;
    end
  case 'every'
    answer = w.local_every;
  case 'where'
    answer = w.phase;
  case 'last'
    [count, fval] = deal(varargin{:});
    if ~isempty(w) && w.show_iter && w.lines > 0 && w.last_line_count ~= count
      w = take_best(w, w.best_x, fval);
      w = show_line(w, count, NaN);
    end
end
end

function w = watch_of(settings, callbacks)
w = struct();
w.scheme = ~isempty(settings.hybrid);
w.callbacks = callbacks;
w.has_callbacks = w.scheme && (~isempty(callbacks.output) || ~isempty(callbacks.plot));
w.show_iter = w.scheme && strcmp(settings.display, 'iter');
w.stall_evaluations = settings.max_stall_evaluations;
w.tolerance = settings.function_tolerance;
w.active = w.has_callbacks || w.show_iter || isfinite(w.stall_evaluations);
[w.base_count, w.base_iterations, w.phase_count, w.phase_iterations] = deal(0);
w.phase = 'search';
w.best_x = [];
w.best_f = NaN;
w.why = '';
w.lines = 0;
w.last_line = tic();
w.last_line_count = -1;
w.stall_f = NaN;
w.stall_count = 0;
% A local method reports every LOCAL_REPORT_SHARE of the budget: four times
% in each percent of it.
w.local_every = max(1, floor(LOCAL_REPORT_SHARE() * settings.budget));
if ~isfinite(settings.budget)
  w.local_every = 50;
end
end

function [w, stop] = report(w, count, iterations, x, fval, spread)
count = w.base_count + w.phase_count + count;
iterations = w.base_iterations + w.phase_iterations + iterations;
w = take_best(w, x, fval);
stop = false;
if w.has_callbacks
  values = progress_values(count, w.best_f, iterations, spread, w.phase);
  stop = call_output_functions(w.callbacks, w.best_x, values, 'iter');
  if stop
    w.why = 'output';
  end
end
if ~stop && stalled(w, count)
  stop = true;
  w.why = 'stall';
end
w = after_stall_check(w, count);
if w.show_iter && (w.lines < LINES_ALWAYS_SHOWN() || toc(w.last_line) >= SECONDS_BETWEEN_LINES())
  w = show_line(w, count, spread);
end
end

function w = take_best(w, x, fval)
% The lowest cost reported (NaN never wins, -Inf always does).
if isempty(w.best_x) || fval < w.best_f || (isnan(w.best_f) && ~isnan(fval))
  w.best_x = x;
  w.best_f = fval;
end
end

function yes = stalled(w, count)
% The best cost has not improved enough over the last MaxStallEvaluations
% evaluations (after_stall_check says what improving enough is).
yes = isfinite(w.stall_evaluations) && ~improved(w) && count - w.stall_count >= w.stall_evaluations;
end

function yes = improved(w)
% Lower than the cost the stall rule counts from by more than
% FunctionTolerance x max(1, |that cost|): absolute near zero, relative
% beyond.
yes = (isnan(w.stall_f) && ~isnan(w.best_f)) || ...
  w.best_f < w.stall_f - w.tolerance * max(1, abs(w.stall_f));
end

function w = after_stall_check(w, count)
if improved(w)
  w.stall_f = w.best_f;
  w.stall_count = count;
end
end

function w = show_line(w, count, spread)
if w.lines == 0
  fprintf('%-8s %12s %16s %11s\n', 'phase', 'f-count', 'best f(x)', 'step');
end
step = '-';
if isfinite(spread)
  step = sprintf('%.3g', spread);
end
fprintf('%-8s %12d %16.8g %11s\n', w.phase, count, w.best_f, step);
flush_output();
w.lines = w.lines + 1;
w.last_line = tic();
w.last_line_count = count;
end

function n = LINES_ALWAYS_SHOWN()
n = 10;
end

function s = SECONDS_BETWEEN_LINES()
s = 0.5;
end

function share = LOCAL_REPORT_SHARE()
share = 0.0025;
end
