function [x, fval, report, reached, timed_out, stopped] = finish_with_nlopt(fun, lb, ub, x, fval, ...
                                                                            settings, cap, clock, report)
% NLopt's method from the global search's best point (nlopt_runs); then,
% while enough of the budget is left, global and local phases in turn: a
% global search with the next seed on its share of what is left, and the
% same finish from its best point. The lowest cost of all counts. (A finish
% mostly ends well inside its share; measured in bench/hybrid/, the phases
% solve more than the first finish alone.) The time limit ends it after any
% evaluation, in a finish or in a phase's global search. fun is the
% caller's: the batch phases hand a vectorised fun a batch a call, the
% NLopt methods one row a call. stopped: an output function or the stall
% rule ended it (phase_watch). report.phases lists every method and search
% run, in order (phase_record).
start_cost = fval;
% Only a watch can stop it (phase_watch); one nobody watches is not asked.
watched = phase_watch('active');
% A checkpoint keeps the finish at the end of each phase and, inside its
% CMA-ES and its pass over the variables, after every batch; a resumed call
% goes on from there.
saved = finish_phases('saved');
seed = settings.seed + settings.starts;
pending = [];
if isempty(saved) || saved.phases == 0
  resume = [];
  if ~isempty(saved)
    resume = saved.inside.finish;
  end
  keep = inside_keeper(settings, @(progress) inside_state([], [], progress, seed));
  [x, fval, count, runs, reached, message, timed_out, done] = nlopt_finish(fun, lb, ub, x, fval, ...
    settings, cap, clock, resume, keep, no_phases());
  phases = 1;
  stopped = watched && ~isempty(phase_watch('why'));
  if ~timed_out && ~stopped
    finish_phases('keep', phase_state(x, fval, count, runs, reached, message, timed_out, ...
      phases, seed, done));
  end
else
  boundary = saved;
  if ~isempty(saved.inside)
    boundary = saved.inside.boundary;
    pending = saved.inside;
  end
  [x, fval, count, runs, reached, message, timed_out, phases, seed] = deal(boundary.x, ...
    boundary.fval, boundary.count, boundary.runs, boundary.reached, boundary.message, ...
    boundary.timed_out, boundary.phases, boundary.seed);
  done = phases_of(boundary);
  stopped = false;
end
while (any(strcmp(settings.hybrid.methods, 'cmaes')) || nlopt_setting(settings.hybrid.methods{1}, 5)) && ...
    isfinite(settings.budget) && ~reached && ...
    ~timed_out && ~stopped && cap - count >= NLOPT_PHASE_LEAST() && seed <= double(intmax('int32'))
  boundary = phase_state(x, fval, count, runs, reached, message, timed_out, phases, seed, done);
  left = cap - count;
  resume = [];
  if isempty(pending)
    remaining = settings.max_time - toc(clock);
    if ~(remaining > 0)
      timed_out = true;
      break;
    end
    phase_watch('phase', 'search', count, iterations_of(done), x, fval);
    run = phase_search(fun, lb, ub, phase_settings(settings, left), seed, remaining, clock);
    search = struct('x', run.x, 'fval', run.fval, 'funccount', run.funccount, 'reason', run.reason, ...
      'record', phase_record('search', run.funccount, run.iterations, run.fval));
  else
    % Resumed inside this phase's finish: its search is done.
    search = pending.search;
    resume = pending.finish;
    pending = [];
  end
  count = count + search.funccount;
  phases = phases + 1;
  seed = seed + 1;
  z = search.x;
  f = search.fval;
  stopped = watched && ~isempty(phase_watch('why'));
  if isfield(search, 'record')
    done = [done, search.record];
  end
  if search.reason == 0 && ~stopped
    % Also from a NaN or Inf: the finish's first finite cost improves on it.
    keep = inside_keeper(settings, @(progress) inside_state(boundary, search, progress, seed));
    [z, f, made, more_runs, reached, more, timed_out, done] = nlopt_finish(fun, lb, ub, z, f, ...
      settings, left - search.funccount, clock, resume, keep, done, count);
    stopped = watched && ~isempty(phase_watch('why'));
    count = count + made;
    runs = runs + more_runs;
    if more_runs > 0
      message = more;
    end
  end
  if is_lower(f, fval)
    x = z;
    fval = f;
  end
  reached = reached || search.reason == 1 || fval <= settings.objective_limit;
  timed_out = timed_out || search.reason == 3;
  if ~timed_out && ~stopped
    finish_phases('keep', phase_state(x, fval, count, runs, reached, message, timed_out, ...
      phases, seed, done));
  end
end
report.funcCount = count;
report.phases = done;
report.fval = fval;
report.improved = is_lower(fval, start_cost);
% The last run's own sentence, then what all of them did. When the time
% limit ended the finish, that is its reason, not what the last NLopt run
% said before.
% With the default scheme the finish starts from the best of the lead and
% the search.
verdict = {'did not lower', 'lowered'};
origin = 'the global search';
if isfield(settings.hybrid, 'lead_share')
  origin = 'the lead and the search';
end
if timed_out
  message = sprintf('The time limit of %s seconds passed in the local finish.', ...
    exact_text(settings.max_time));
elseif stopped
  message = [stop_message(2, settings, count, phase_watch('why')) ' It stopped the local finish.'];
end
if phases > 1
  report.message = sprintf(['%s Its %d runs in %d phases of global search and finish made %d ' ...
    'evaluations in all and %s the cost of %s.'], message, runs, phases, count, ...
    verdict{report.improved + 1}, origin);
elseif runs > 1
  report.message = sprintf('%s Its %d runs made %d evaluations in all and %s the cost of %s.', ...
    message, runs, count, verdict{report.improved + 1}, origin);
else
  report.message = sprintf('%s It %s the cost of %s.', message, ...
    verdict{report.improved + 1}, origin);
end
end

function [x, fval, count, runs, reached, message, timed_out, done] = nlopt_finish(fun, lb, ub, x, ...
                                                                                 fval, settings, cap, ...
                                                                                 clock, resume, keep, ...
                                                                                 done, before)
% One finish: each of the finish's methods in turn (one, or a list), each
% from the best point of the one before, within the budget cap. resume is
% [] or where a checkpoint left it (finish_progress); keep(progress) gets
% where it stands after each method and after every batch of the CMA-ES and
% the pass over the variables. done, the records of the phases before, gets
% one for each method that made evaluations; before is the finish's count
% before this one (for the watch). A stop of the watch ends it.
if nargin < 12
  before = 0;
end
count = 0;
runs = 0;
reached = false;
timed_out = false;
message = '';
first = 1;
watched = phase_watch('active');
if ~isempty(resume)
  [x, fval, count, runs, message, first] = deal(resume.x, resume.fval, resume.count, resume.runs, ...
    resume.message, resume.method);
  done = phases_of(resume);
end
for m = first:numel(settings.hybrid.methods)
  if reached || timed_out || ~(cap - count >= 1) || (watched && ~isempty(phase_watch('why')))
    break;
  end
  method = settings.hybrid.methods{m};
  step = [];
  made_before = 0;
  iterations_before = 0;
  if ~isempty(resume) && m == resume.method
    step = resume.step;
    made_before = resume.made;
    iterations_before = iterations_made(resume);
  end
  phase_watch('phase', method, before + count + made_before, iterations_of(done) + iterations_before, ...
    x, fval);
  keep_step = [];
  if ~isempty(keep)
    keep_step = @(state, best_x, best_f, made, iterations) keep(finish_progress(m, best_x, best_f, ...
      count, made_before + made, runs, message, state, done, iterations_before + iterations));
  end
  if strcmp(method, 'cmaes')
    share = cmaes_cap(settings, cap - count, nnz(ub(:) > lb(:)));
    [x, fval, made, reached, timed_out, iterations] = cmaes_phase(fun, lb, ub, x, fval, settings, ...
      share - made_before, clock, step, keep_step);
    more_runs = 1;
    more = cmaes_message(made_before + made, reached, timed_out);
  elseif strcmp(method, 'sweep')
    [x, fval, made, reached, timed_out, iterations] = coordinate_sweep(fun, lb, ub, x, fval, ...
      settings, cap - count - made_before, clock, step, keep_step);
    more_runs = 0;
  else
    % The NLopt methods are sequential: a vectorised fun gets one row a call.
    [x, fval, made, more_runs, reached, more, timed_out] = nlopt_runs(one_point_fun(fun, settings), ...
      lb, ub, x, fval, settings, method, cap - count, clock);
    iterations = more_runs;
  end
  if made_before + made > 0
    done = [done, phase_record(method, made_before + made, iterations_before + iterations, fval)]; %#ok<AGROW>
  end
  count = count + made_before + made;
  runs = runs + more_runs;
  if more_runs > 0
    message = more;
  end
  if ~isempty(keep) && ~reached && ~timed_out && ~(watched && ~isempty(phase_watch('why'))) && ...
      m < numel(settings.hybrid.methods)
    keep(finish_progress(m + 1, x, fval, count, 0, runs, message, [], done, 0));
  end
end
end

function n = iterations_of(records)
n = sum([records.iterations]);
end

function records = no_phases()
records = phase_record('', 0, 0, NaN);
records(1) = [];
end

function records = phases_of(state)
% The phase records a checkpoint's state holds (none in one written
% before they were kept).
records = no_phases();
if isfield(state, 'done') && isstruct(state.done)
  records = state.done;
end
end

function n = iterations_made(progress)
n = 0;
if isfield(progress, 'iterations')
  n = progress.iterations;
end
end

function share = cmaes_cap(settings, left, free)
% CMA-ES's part of what the finish has left: cmaes_share of it; with many
% variables and a large budget (cmaes_most_from), up to cmaes_most where that
% still leaves the pass over the variables its room and bobyqa and sbplx ten
% evaluations per free variable and one more. (On the noiseless suite at
% 10,000 x D in D = 20, the doubling populations that the multimodal
% functions need gained 0.014 of all targets by it, 0.08 of those of the
% functions with adequate structure; at 1,000 x D, and in D = 2 to 5, the
% later phases found more with the evaluations.)
share = round(settings.hybrid.cmaes_share * left);
most = settings.hybrid.cmaes_most_from;
if free >= most.variables && settings.budget >= most.evaluations_per_variable * free
  room = left;
  if any(strcmp(settings.hybrid.methods, 'sweep'))
    room = left - free * SWEEP_GRID().evaluations - 10 * (free + 1);
  end
  share = max(share, min(round(settings.hybrid.cmaes_most * left), room));
end
share = max(1, share);
end

function text = cmaes_message(made, reached, timed_out)
% The CMA-ES phase's sentence, as the NLopt methods say theirs.
reason = 'the evaluation budget was reached';
if reached
  reason = 'the cost reached the objective limit';
elseif timed_out
  reason = 'the time limit passed';
end
plural = 's';
if made == 1
  plural = '';
end
text = sprintf('CMA-ES with restarts stopped after %d evaluation%s: %s.', made, plural, reason);
end

function keep = inside_keeper(settings, state_of)
% How the finish keeps where it stands inside a phase: [] without a
% checkpoint, so that a batch costs nothing for it.
keep = [];
if ~isempty(settings.checkpoint)
  keep = @(progress) finish_phases('keep', state_of(progress));
end
end

function progress = finish_progress(method, x, fval, count, made, runs, message, step, done, ...
                                    iterations)
% Where one finish stands inside its method'th method: its best so far,
% the evaluations before that method and in it, the method's own state
% ([] to begin it), the records of the phases before it and the method's
% iterations so far.
progress = struct('method', method, 'x', x, 'fval', fval, 'count', count, 'made', made, ...
  'runs', runs, 'message', message, 'step', step, 'done', {done}, 'iterations', iterations);
end

function state = inside_state(boundary, search, progress, seed)
% The finish's state inside a phase: its plain fields the best and the
% evaluations so far, for the file's summary; inside, how to go on. boundary
% is the state at the phase's beginning ([] for the first finish, phase 0)
% and search the phase's global search.
x = progress.x;
fval = progress.fval;
count = progress.count + progress.made;
phases = 0;
runs = progress.runs;
if ~isempty(boundary)
  count = count + boundary.count + search.funccount;
  phases = boundary.phases;
  seed = boundary.seed;
  runs = runs + boundary.runs;
  if boundary.fval < fval || isnan(fval)
    x = boundary.x;
    fval = boundary.fval;
  end
end
state = phase_state(x, fval, count, runs, false, progress.message, false, phases, seed, ...
  phases_of(progress));
state.inside = struct('boundary', boundary, 'search', search, 'finish', progress);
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
  [progress, every] = local_progress(count, runs);
  try
    [f, z, made, code, message] = tarvomin_mex('local', fun, lb, ub, x, fval, ...
      method, step, cap - count, tolerance, settings.objective_limit, remaining, progress, every);
  catch failure
    raise_as_tarvomin(failure);
  end
  count = count + made;
  runs = runs + 1;
  improved = is_lower(f, fval);
  if improved
    x = z;
    fval = f;
  end
  % NLopt's codes: 2 the objective limit, 6 the time limit.
  reached = code == 2 || fval <= settings.objective_limit;
  if code == 6
    timed_out = true;
  end
  if ~isempty(progress) && (code == NLOPT_FORCED_STOP() || phase_watch('report', count, runs, x, fval, NaN))
    break;
  end
  if timed_out
    break;
  end
  step = step * nlopt_setting(method, 4);
end
end

function state = phase_state(x, fval, count, runs, reached, message, timed_out, phases, seed, done)
% Where the finish stands at the end of a phase, as a checkpoint keeps it
% (inside_state adds where it stands within one), with the records of the
% phases run so far and where the stall rule counts from (phase_watch).
state = struct('x', x, 'fval', fval, 'count', count, 'runs', runs, 'reached', reached, ...
  'message', message, 'timed_out', timed_out, 'phases', phases, 'seed', seed, 'inside', [], ...
  'done', {done}, 'stall', phase_watch('stall'));
end

function run = phase_search(fun, lb, ub, settings, seed, remaining, clock)
% A later phase's global search, reporting its cycles to the watch when
% it watches: with a vectorised fun, a batch of the search a call.
if settings.use_vectorized
  quiet = struct('output', {{}}, 'plot', {{}});
  settings.display = 'off';
  run = run_in_step(fun, lb, ub, settings, quiet, seed, clock);
else
  % Watched, each cycle reports (phase_watch); the search's own lines are
  % the watch's.
  progress = [];
  watched = phase_watch('active');
  if watched
    progress = @(state, x, funccount, fval, iteration, boxwidth, show_line) strcmp(state, 'iter') && ...
      phase_watch('report', funccount, iteration, x, fval, boxwidth);
  end
  run = run_one(fun, lb, ub, settings, seed, remaining, progress, watched, false);
end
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

function code = NLOPT_FORCED_STOP()
% NLopt's code for a run that the watch stopped.
code = -5;
end

function least = NLOPT_PHASE_LEAST()
% The budget left below which no further phase of global search and finish
% starts: two subdomain cycles of the default length.
least = 200;
end
