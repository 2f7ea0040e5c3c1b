function [x, fval, count, reached, timed_out, generations, record] = cmaes_phase(fun, lb, ub, x, ...
                                                                                fval, settings, cap, ...
                                                                                clock, record, keep)
% The evolution strategy with covariance matrix adaptation on the whole of
% its cap, a generation per batch: its first run from x with a step of
% cmaes_step of each range, later runs restarted with doubled populations
% (cmaes_small_share 0; the small ones of the bi-population scheme at 1),
% until the cap, the time limit or ObjectiveLimit ends it. record is its
% state (a column of doubles): [] to begin, or the one a checkpoint kept
% after a generation, to go on from; keep(record, x, fval, count,
% generations) gets it whenever a checkpoint may be due ([] for no
% checkpoint). generations counts those evaluated. Variables with
% lb == ub stay at their value. Beyond many_variables free variables the
% covariance is diagonal, so that a generation costs time linear in them (a
% full one costs their square per point and, at 100 of them, its
% eigendecomposition more than every cost we measured of cheap functions).
%
% The generations run inside the MEX, asked, evaluated through the cost
% bridge (a vectorised fun gets each as one call) and told there, the best
% cost kept as every phase keeps it (NaN never, -Inf always): a generation
% handed through m-code cost more than a cheap cost's evaluations. The MEX
% hands the state back once CheckpointInterval has passed, for the
% checkpoint. Watched, the MEX reports to the watch (phase_watch), which
% may stop the phase.
count = 0;
reached = fval <= settings.objective_limit;
timed_out = false;
free = find(ub(:) > lb(:));
if isempty(record)
  diagonal = numel(free) > settings.hybrid.many_variables;
  record = call_mex('start', lb(free), ub(free), x(free), settings.hybrid.cmaes_step, ...
    CMAES_RESTART_STEP(), settings.hybrid.cmaes_tolerance, settings.seed, diagonal, ...
    settings.hybrid.cmaes_small_share);
end
hand_back = Inf;
if ~isempty(keep)
  hand_back = settings.checkpoint.interval;
end
% Watched, the MEX reports every generation and, with a fun of one point,
% every few evaluations of a large one.
watched = phase_watch('active');
watching = {};
if watched
  [progress, every] = local_progress(0, 0);
  watching = {progress, every};
end
generations = 0;
while ~reached && count < cap
  remaining = settings.max_time - toc(clock);
  if ~(remaining > 0)
    timed_out = true;
    break;
  end
  if watched
    phase_watch('offset', count, generations);
  end
  [record, x, fval, made, code, more] = call_mex('run', record, fun, lb, ub, x, fval, cap - count, ...
    settings.objective_limit, remaining, settings.use_vectorized, hand_back, watching{:});
  count = count + made;
  generations = generations + more;
  reached = fval <= settings.objective_limit;
  timed_out = code == 2;
  if code == 4 && ~isempty(keep)
    keep(record, x, fval, count, generations);
  end
  % The end of a call reports too: a generation cut short at the cap has
  % evaluations no report counted yet. (Code 5: the watch stopped it.)
  if watched && (code == 5 || phase_watch('report', count, generations, x, fval, NaN))
    break;
  end
  if code ~= 4
    break;
  end
end
end

function varargout = call_mex(action, varargin)
varargout = cell(1, max(1, nargout));
try
  [varargout{:}] = tarvomin_mex('cmaes', action, varargin{:});
catch failure
  raise_as_tarvomin(failure);
end
end

function step = CMAES_RESTART_STEP()
% A restarted run's first step, a fraction of each range (the large
% population's; the small population's is a random part of it).
step = 0.2;
end
