function [x, fval, report, reached, timed_out] = finish_with_nlopt(fun, lb, ub, x, fval, settings, ...
                                                                   cap, clock, report)
% NLopt's method from the global search's best point (nlopt_runs); then,
% while enough of the budget is left, global and local phases in turn: a
% global search with the next seed on its share of what is left, and the
% same finish from its best point. The lowest cost of all counts. (A finish
% mostly ends well inside its share; measured in bench/hybrid/, the phases
% solve more than the first finish alone.) The time limit ends it after any
% evaluation, in a finish or in a phase's global search.
start_cost = fval;
% A checkpoint keeps the finish at the end of each phase; a resumed call
% goes on from there.
phase = finish_phases('saved');
if isempty(phase)
  [x, fval, count, runs, reached, message, timed_out] = nlopt_finish(fun, lb, ub, x, fval, ...
    settings, cap, clock);
  phases = 1;
  seed = settings.seed + settings.starts;
  if ~timed_out
    finish_phases('keep', phase_state(x, fval, count, runs, reached, message, timed_out, ...
      phases, seed));
  end
else
  [x, fval, count, runs, reached, message, timed_out, phases, seed] = deal(phase.x, phase.fval, ...
    phase.count, phase.runs, phase.reached, phase.message, phase.timed_out, phase.phases, phase.seed);
end
while (any(strcmp(settings.hybrid.methods, 'cmaes')) || nlopt_setting(settings.hybrid.methods{1}, 5)) && ...
    isfinite(settings.budget) && ~reached && ...
    ~timed_out && cap - count >= NLOPT_PHASE_LEAST() && seed <= double(intmax('int32'))
  remaining = settings.max_time - toc(clock);
  if ~(remaining > 0)
    timed_out = true;
    break;
  end
  left = cap - count;
  run = run_one(fun, lb, ub, phase_settings(settings, left), seed, remaining, [], false, false);
  count = count + run.funccount;
  phases = phases + 1;
  seed = seed + 1;
  z = run.x;
  f = run.fval;
  if run.reason == 0 && isfinite(f)
    [z, f, made, more_runs, reached, more, timed_out] = nlopt_finish(fun, lb, ub, z, f, settings, ...
      left - run.funccount, clock);
    count = count + made;
    runs = runs + more_runs;
    if more_runs > 0
      message = more;
    end
  end
  if f < fval
    x = z;
    fval = f;
  end
  reached = reached || run.reason == 1 || fval <= settings.objective_limit;
  timed_out = timed_out || run.reason == 3;
  if ~timed_out
    finish_phases('keep', phase_state(x, fval, count, runs, reached, message, timed_out, ...
      phases, seed));
  end
end
report.funcCount = count;
report.fval = fval;
report.improved = fval < start_cost;
% The last run's own sentence, then what all of them did. When the time
% limit ended the finish, that is its reason, not what the last NLopt run
% said before.
verdict = {'did not lower', 'lowered'};
if timed_out
  message = sprintf('The time limit of %s seconds passed in the local finish.', ...
    exact_text(settings.max_time));
end
if phases > 1
  report.message = sprintf(['%s Its %d runs in %d phases of global search and finish made %d ' ...
    'evaluations in all and %s the cost of the global search.'], message, runs, phases, count, ...
    verdict{report.improved + 1});
elseif runs > 1
  report.message = sprintf('%s Its %d runs made %d evaluations in all and %s the cost of the global search.', ...
    message, runs, count, verdict{report.improved + 1});
else
  report.message = sprintf('%s It %s the cost of the global search.', message, ...
    verdict{report.improved + 1});
end
end

function [x, fval, count, runs, reached, message, timed_out] = nlopt_finish(fun, lb, ub, x, fval, ...
                                                                           settings, cap, clock)
% One finish: each of the finish's NLopt methods in turn (one, or a list),
% each from the best point of the one before, within the budget cap.
count = 0;
runs = 0;
reached = false;
timed_out = false;
message = '';
for m = 1:numel(settings.hybrid.methods)
  if reached || timed_out || ~(cap - count >= 1)
    break;
  end
  if strcmp(settings.hybrid.methods{m}, 'cmaes')
    [x, fval, made, reached, more, timed_out] = cmaes_phase(fun, lb, ub, x, fval, settings, ...
      max(1, round(settings.hybrid.cmaes_share * (cap - count))), clock);
    more_runs = 1;
  elseif strcmp(settings.hybrid.methods{m}, 'sweep')
    [x, fval, made, reached, timed_out] = coordinate_sweep(fun, lb, ub, x, fval, settings, ...
      cap - count, clock);
    more_runs = 0;
  else
    [x, fval, made, more_runs, reached, more, timed_out] = nlopt_runs(fun, lb, ub, x, fval, ...
      settings, settings.hybrid.methods{m}, cap - count, clock);
  end
  count = count + made;
  runs = runs + more_runs;
  if more_runs > 0
    message = more;
  end
end
end

function [x, fval, count, runs, reached, message, timed_out] = nlopt_runs(fun, lb, ub, x, fval, ...
                                                                         settings, method, cap, clock)
% NLopt's method inside the MEX, in the box itself (no projection), from x
% with first steps of a fraction of each variable's range; run again from
% its best point with smaller steps while that lowers the cost and budget
% remains (NLOPT_SETTINGS).
step = nlopt_setting(method, 3) * (ub - lb);
tolerance = reshape(settings.resolution, size(lb));
count = 0;
runs = 0;
reached = false;
timed_out = false;
improved = true;
message = '';
while improved && cap - count >= 1 && ~reached
  remaining = settings.max_time - toc(clock);
  if ~(remaining > 0)
    timed_out = true;
    break;
  end
  try
    [f, z, made, code, message] = tarvomin_mex('local', fun, lb, ub, x, fval, ...
      method, step, cap - count, tolerance, settings.objective_limit, remaining);
  catch failure
    raise_as_tarvomin(failure);
  end
  count = count + made;
  runs = runs + 1;
  improved = f < fval;
  if improved
    x = z;
    fval = f;
  end
  % NLopt's codes: 2 the objective limit, 6 the time limit.
  reached = code == 2 || fval <= settings.objective_limit;
  if code == 6
    timed_out = true;
    break;
  end
  step = step * nlopt_setting(method, 4);
end
end

function state = phase_state(x, fval, count, runs, reached, message, timed_out, phases, seed)
% Where the finish stands at the end of a phase, as a checkpoint keeps it.
state = struct('x', x, 'fval', fval, 'count', count, 'runs', runs, 'reached', reached, ...
  'message', message, 'timed_out', timed_out, 'phases', phases, 'seed', seed);
end

function phase = phase_settings(settings, budget)
% A global search of a later phase: its share of what is left of the
% budget, in whole subdomain cycles as in choose_settings.
phase = settings;
phase.search_evaluations = Inf;
share = settings.hybrid.share;
if isfield(settings.hybrid, 'phase_share')
  share = settings.hybrid.phase_share;
end
global_budget = max(2, budget - round(share * budget));
[phase.refinement_cycles, phase.subdomain_cycles] = cycles_of(global_budget, ...
  settings.refinement_cycles);
end

function least = NLOPT_PHASE_LEAST()
% The budget left below which no further phase of global search and finish
% starts: two subdomain cycles of the default length.
least = 200;
end
