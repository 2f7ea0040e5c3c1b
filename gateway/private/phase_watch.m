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
%   phase_watch('offset', count, iterations)  where the local reports below
%                               count from within the phase
%   phase_watch('local', made, x, fval, more) -> stop, a local method's or
%                               CMA-ES's report of its evaluations and
%                               iterations since 'offset'
%   phase_watch('why')          '' while nothing stopped the call; 'output'
%                               when an output or plot function asked to
%                               stop, 'stall' when the stall rule did
%   phase_watch('every')        evaluations between a local method's reports
%   phase_watch('where')        the phase that runs, or ran last
%   phase_watch('stall')        where the stall rule counts from, [cost,
%                               count], for a checkpoint to keep beside the
%                               state it goes on from
%   phase_watch('stall', kept)  a resumed call's, from its checkpoint ([]
%                               for none: a checkpoint without the rule's)
%   phase_watch('last', count, fval)  the display's last line, if not shown
% An output function's stop and the stall rule hold until the next start.
persistent w
answer = [];
% The reports come first and avoid deal and subfunctions: a cheap cost's
% CMA-ES reports every few evaluations, and each call of an m-function
% costs microseconds.
switch action
  case {'report', 'local'}
    if action(1) == 'r'
      count = w.base_count + w.phase_count + varargin{1};
      iterations = w.base_iterations + w.phase_iterations + varargin{2};
      x = varargin{3};
      fval = varargin{4};
      spread = varargin{5};
    else
      count = w.base_count + w.phase_count + w.local_count + varargin{1};
      iterations = w.base_iterations + w.phase_iterations + w.local_iterations + varargin{4};
      x = varargin{2};
      fval = varargin{3};
      spread = NaN;
    end
    % The lowest cost reported (NaN never wins, -Inf always does).
    if fval < w.best_f || (isnan(w.best_f) && ~isnan(fval)) || isempty(w.best_x)
      w.best_x = x;
      w.best_f = fval;
    end
    answer = false;
    if w.has_callbacks
      values = struct('funccount', count, 'fval', w.best_f, 'iteration', iterations, ...
        'boxwidth', spread, 'phase', w.phase);
      answer = call_output_functions(w.callbacks, w.best_x, values, 'iter');
      if answer
        w.why = 'output';
      end
    end
    if w.stall_on
      % Lower than the cost the rule counts from by more than
      % FunctionTolerance x max(1, |that cost|), absolute near zero and
      % relative beyond, counts again from here; MaxStallEvaluations
      % without that stops.
      if (isnan(w.stall_f) && ~isnan(w.best_f)) || ...
          w.best_f < w.stall_f - w.tolerance * max(1, abs(w.stall_f))
        w.stall_f = w.best_f;
        w.stall_count = count;
      elseif ~answer && count - w.stall_count >= w.stall_evaluations
        answer = true;
        w.why = 'stall';
      end
    end
    if w.show_iter && (w.lines < LINES_ALWAYS_SHOWN() || toc(w.last_line) >= SECONDS_BETWEEN_LINES())
      w = show_line(w, count, spread);
    end
  case 'offset'
    w.local_count = varargin{1};
    w.local_iterations = varargin{2};
  case 'active'
    answer = ~isempty(w) && w.active;
  case 'why'
    answer = '';
    if ~isempty(w)
      answer = w.why;
    end
  case 'start'
    w = watch_of(varargin{:});
  case 'scheme'
    answer = ~isempty(w) && w.scheme;
  case 'base'
    w.base_count = varargin{1};
    w.base_iterations = varargin{2};
  case 'phase'
    w.phase = varargin{1};
    if ~w.active
      % Nothing reports: only the name counts, for the messages.
      return;
    end
    w.phase_count = varargin{2};
    w.phase_iterations = varargin{3};
    x = varargin{4};
    fval = varargin{5};
    if fval < w.best_f || (isnan(w.best_f) && ~isnan(fval)) || isempty(w.best_x)
      w.best_x = x;
      w.best_f = fval;
    end
    if w.show_iter
      w = show_line(w, w.base_count + w.phase_count, NaN);
    end
  case 'every'
    answer = w.local_every;
  case 'where'
    answer = '';
    if ~isempty(w)
      answer = w.phase;
    end
  case 'stall'
    if isempty(varargin)
      answer = [w.stall_f, w.stall_count];
    elseif numel(varargin{1}) == 2
      w.stall_f = varargin{1}(1);
      w.stall_count = varargin{1}(2);
    end
  case 'last'
    count = varargin{1};
    fval = varargin{2};
    if ~isempty(w) && w.show_iter && w.lines > 0 && w.last_line_count ~= count
      w.best_f = fval;
      w = show_line(w, count, NaN);
    end
end
end

function w = watch_of(settings, callbacks)
% One struct made at once: a call nobody watches pays for little else.
scheme = ~isempty(settings.hybrid);
has_callbacks = scheme && (~isempty(callbacks.output) || ~isempty(callbacks.plot));
show_iter = scheme && strcmp(settings.display, 'iter');
stall_on = isfinite(settings.max_stall_evaluations);
% A local method reports every LOCAL_REPORT_SHARE of the budget: four times
% in each percent of it.
local_every = 50;
if isfinite(settings.budget)
  local_every = max(1, floor(LOCAL_REPORT_SHARE() * settings.budget));
end
w = struct('scheme', scheme, 'callbacks', callbacks, 'has_callbacks', has_callbacks, ...
  'show_iter', show_iter, 'stall_evaluations', settings.max_stall_evaluations, ...
  'tolerance', settings.function_tolerance, 'stall_on', stall_on, ...
  'active', has_callbacks || show_iter || stall_on, 'base_count', 0, 'base_iterations', 0, ...
  'phase_count', 0, 'phase_iterations', 0, 'local_count', 0, 'local_iterations', 0, ...
  'phase', 'search', 'best_x', [], 'best_f', NaN, 'why', '', 'lines', 0, 'last_line', 0, ...
  'last_line_count', -1, 'stall_f', NaN, 'stall_count', 0, 'local_every', local_every);
if show_iter
  w.last_line = tic();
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
