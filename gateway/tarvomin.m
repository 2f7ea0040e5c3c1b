function [x, fval, exitflag, output] = tarvomin(fun, lb, ub, varargin)
% TARVOMIN  Find the lowest point of a function inside a box of bounds.
%
%   x = tarvomin(fun, lb, ub)
%   x = tarvomin(fun, lb, ub, options)
%   x = tarvomin(fun, lb, ub, 'Name', value, ...)
%   x = tarvomin(fun, lb, ub, options, 'Name', value, ...)
%   [x, fval, exitflag, output] = tarvomin(...)
%
%   tarvomin is a stochastic global minimiser for costs that have no
%   gradient to offer and may have many local minima. It draws points
%   inside the box from a probability distribution on each variable,
%   concentrates the distributions around the best point found, narrows
%   the box around the best results between subdomain cycles, and starts
%   again from the whole box once every variable has shrunk to its
%   resolution. It runs the same search as tarvomex, with your function in
%   place of objective1.
%
%   Inputs:
%     fun      The cost: a function handle (an anonymous function or a
%              closure over parameters works) or the name of a function.
%              It is called as  f = fun(x)  with x a double array of lb's
%              shape inside the box, and must return a real numeric
%              scalar. NaN and Inf are costs like any other; NaN never
%              counts as an improvement.
%     lb, ub   Lower and upper bounds: real double arrays with the same
%              number of elements N (any shape), finite, lb <= ub.
%     options  A struct (plain, or from optimset), name-value pairs, or a
%              struct followed by pairs that override it. Names are
%              matched whatever their case; a field holding [] counts as
%              not set.
%
%   Options:
%     MaxFunctionEvaluations  Budget of evaluations, never exceeded
%                    (MaxFunEvals is the same option). Default 20000. It
%                    is spent in whole subdomain cycles of
%                    2 x RefinementCycles evaluations; a budget below one
%                    cycle runs one cycle of floor(budget / 2) refinement
%                    cycles. At least 2.
%     RefinementCycles  Refinement cycles per subdomain cycle; each one
%                    evaluates two points. Default 50.
%     SubdomainCycles  Subdomain cycles. Default from the budget:
%                    floor(budget / (2 x RefinementCycles)). With a budget
%                    too, whichever runs out first ends the search; given
%                    alone, it alone sets the length of the search.
%     Resolution     Width at which a variable counts as converged, in the
%                    variable's own units: a scalar for all or N values,
%                    positive. Default 1e-8 x (ub - lb).
%     Seed           Seed of the search's own generator, a whole number in
%                    the int32 range. Default 1. The same seed, options
%                    and costs give the same result, bit for bit.
%     ObjectiveLimit Stop as soon as the best cost is at or below it.
%                    Default -Inf.
%     Display        'off' (or 'none'), 'final' (default: one line with
%                    why the search stopped and the best cost) or 'iter'
%                    (a line for each of the first 10 subdomain cycles,
%                    then at most two a second, and the last one always).
%     OutputFcn      A function handle or a cell array of them, called as
%                    stop = outfun(x, optimValues, state)  with state
%                    'init' before the first evaluation, 'iter' after each
%                    subdomain cycle and 'done' at the end. x is the best
%                    point so far (NaN at 'init'); optimValues has
%                    funccount, fval (the best cost so far, NaN at
%                    'init'), iteration (subdomain cycles completed) and
%                    boxwidth (the widest variable of the current box as
%                    a fraction of its full range). Return true to stop.
%     MaxTime        Seconds for the whole call; checked after each
%                    subdomain cycle, the search ends at the first check
%                    past it. Default Inf.
%     Starts         Independent searches with seeds Seed, Seed + 1, ...,
%                    Seed + Starts - 1; the best result is returned (a tie
%                    goes to the lower seed). The budget options apply to
%                    each start. Default 1.
%     UseParallel    true runs the starts side by side: parfor in MATLAB,
%                    parcellfun of the package parallel in Octave; without
%                    them, or when fun cannot run in a worker (a handle to
%                    a subfunction of your file does not reach Octave's
%                    workers), they run one after another, with a notice.
%                    The results are the same either way, bit for bit.
%                    In parallel, Display 'iter' shows one line per start
%                    and output and plot functions see each start as one
%                    iteration once all have ended; MaxTime counts for the
%                    whole call in both cases. Default false.
%     HybridFcn      A local finish from the best point of the global
%                    search (of the best start), counted inside
%                    MaxFunctionEvaluations; x and fval come from it only
%                    when it lowered the cost. [] (default) for none, or:
%                    @fminsearch, 'fminsearch', {@fminsearch, optimset(...)}
%                      fminsearch on a problem scaled to each variable's
%                      range, every point projected onto the box; the
%                      global search gets 70% of the budget, the local one
%                      the rest, restarting from its best point while that
%                      improves.
%                    'bobyqa', 'sbplx', or {'bobyqa', struct('MaxFunEvals', n)}
%                      NLopt's bounded local method BOBYQA (quadratic
%                      models) or Sbplx (simplex searches on subspaces),
%                      run inside the MEX within the box itself, from first
%                      steps of a fifth (bobyqa) or a tenth (sbplx) of
%                      each variable's range, again from its best point
%                      with steps ten times smaller while that improves;
%                      it stops at ObjectiveLimit (exit flag 1 then), at
%                      Resolution or when its budget is spent. bobyqa gets
%                      50% of the budget, sbplx 30%. While 200 or more
%                      evaluations are left, phases follow: a global
%                      search with the next seed on the rest of what is
%                      left after the finish's share, then the finish from
%                      its best point; the lowest cost of all counts.
%                      MaxFunEvals caps the
%                      evaluations after the first global search. bobyqa
%                      suits smooth costs and many-minima costs with a
%                      global trend; sbplx separable ones with many
%                      minima.
%                    {'bobyqa', 'sbplx'}, a list of NLopt's methods
%                      Each finish runs them in turn, each from the best
%                      point of the one before; the share and the phases
%                      are those of the first. {'bobyqa', 'sbplx'} solved
%                      the most of the benchmark's problems at 2,000 and at
%                      20,000 evaluations (docs/choosing-settings.md).
%                    NLopt's methods need a build with NLopt
%                    (tarvomin:hybridUnavailable otherwise; see
%                    docs/building.md).
%     PlotFcn        A function handle or a cell array of them, called like
%                    an output function, drawing in the current figure;
%                    tarvominplotbestf plots the best cost against the
%                    evaluations.
%
%   Results:
%     x         The best point found, in lb's shape.
%     fval      Its cost.
%     exitflag   1  the best cost reached ObjectiveLimit
%                0  every subdomain cycle ran, or the budget is spent
%               -1  an output function asked to stop
%               -5  MaxTime passed
%     output    A struct: funcCount (evaluations made), iterations
%               (subdomain cycles completed), algorithm, message (why it
%               stopped), seed, refinementCycles and subdomainCycles (as
%               used), resolution (N values, as used), starts (one row
%               per start: seed, fval, funcCount, exitflag; funcCount above
%               is their total plus the local search's) and, with
%               HybridFcn, hybrid: method, funcCount (the evaluations
%               after the first global search: the finish's, and those of
%               the later phases), fval (its best cost), improved (true when
%               it lowered the global search's cost) and message (for
%               NLopt's methods why it stopped, e.g. "NLopt's bobyqa
%               stopped after 412 evaluations: the evaluation budget was
%               reached.", then whether it lowered the cost).
%
%   Errors have identifiers tarvomin:<reason> (tarvomin:badFun,
%   tarvomin:badBounds, tarvomin:unknownOption, tarvomin:badBudget,
%   tarvomin:badObjectiveResult, tarvomin:hybridUnavailable for an NLopt
%   method in a build without NLopt, ...) and name the input or option at
%   fault. An error inside fun or an output function reaches you with its
%   own message and identifier. fun must not start another tarvomin search.
%
%   Examples:
%     % A function handle, with a parameter carried by the closure:
%     c = [1; -2];
%     [x, fval] = tarvomin(@(x) sum((x - c) .^ 2), [-5; -5], [5; 5])
%
%     % Options as name-value pairs: a budget, a seed, a target cost:
%     [x, fval, exitflag] = tarvomin(@(x) sum(x .^ 2) + 1, -ones(1, 3), ones(1, 3), ...
%         'MaxFunctionEvaluations', 5000, 'Seed', 7, 'ObjectiveLimit', 1 + 1e-6)
%
%     % Options from optimset, with the progress of every cycle:
%     opts = optimset('Display', 'iter', 'MaxFunEvals', 2000);
%     x = tarvomin(@(x) sum(abs(x)), [-1 -1], [1 1], opts);
%
%     % An output function that stops the search once the cost is below
%     % 1e-3 after at least 5 subdomain cycles (exitflag -1):
%     enough = @(x, values, state) strcmp(state, 'iter') && ...
%         values.iteration >= 5 && values.fval < 1e-3;
%     [x, fval, exitflag] = tarvomin(@(x) sum(x .^ 2), [-1 -1], [1 1], 'OutputFcn', enough)
%     % (examples/example_progress.m records the best cost of every cycle
%     % and plots it.)
%
%     % Resolution per variable, and a time limit of 10 seconds:
%     x = tarvomin(@(x) (x(1) - 1000) ^ 2 + (x(2) - 0.002) ^ 2, [0 0], [5000 0.01], ...
%         'Resolution', [1e-3 1e-9], 'MaxTime', 10);
%
%     % The same search as the seven-input tarvomex call:
%     %   tarvomex(lb(:), ub(:), res(:), R, S, seed, t) with objective1 = f
%     x = tarvomin(@f, lb, ub, 'RefinementCycles', R, 'SubdomainCycles', S, ...
%         'Resolution', res, 'Seed', seed, 'ObjectiveLimit', t);
%
%     % A local finish with NLopt's BOBYQA (a build with NLopt):
%     [x, fval, exitflag, output] = tarvomin(@(x) sum((x - 0.3) .^ 2) + 1, ...
%         -5 * ones(1, 8), 5 * ones(1, 8), 'MaxFunEvals', 4000, 'HybridFcn', 'bobyqa');
%     output.hybrid.message
%
%     % Four starts side by side, then a local finish, with a plot:
%     [x, fval, exitflag, output] = tarvomin(@(x) sum(x .^ 2) - cos(9 * x(1)), ...
%         [-2 -2], [2 2], 'Starts', 4, 'UseParallel', true, ...
%         'HybridFcn', @fminsearch, 'PlotFcn', @tarvominplotbestf);
%
%   See also tarvomex, tarvominplotbestf, fminsearch, fminbnd, optimset.

if nargin < 3
  fail('tarvomin:inputCount', 'tarvomin needs at least three inputs: fun, lb and ub');
end
fun = read_fun(fun);
check_bounds(lb, ub);
settings = choose_settings(read_options(varargin), lb, ub);

if strcmp(settings.display, 'iter') && settings.starts == 1
  print_cycle_header();
end
callbacks = struct('output', {settings.outfuns}, 'plot', {settings.plotfuns});
if call_output_functions(callbacks, NaN(size(lb)), progress_values(0, NaN, 0, 1), 'init')
  x = NaN(size(lb));
  fval = NaN;
  exitflag = -1;
  output = output_struct(settings, 0, 0, 'An output function asked to stop before the first evaluation.');
  finish(settings, callbacks, x, fval, 0, 0, 1, output.message);
  return;
end

clock = tic();
[runs, stopped] = run_starts(fun, lb, ub, settings, callbacks, clock);
best = best_run(runs);
x = runs(best).x;
fval = runs(best).fval;
funccount = sum([runs.funccount]);
iterations = sum([runs.iterations]);
reason = runs(best).reason;
if stopped
  reason = 2;
end
exitflag = exit_flag_of(reason);
message = stop_message(reason, settings, runs(best).funccount);
if settings.starts > 1
  message = sprintf('%s (best of %d starts: seed %d).', message(1:end - 1), settings.starts, ...
    runs(best).seed);
end
output = output_struct(settings, funccount, iterations, message);
output.starts = [[runs.seed]', [runs.fval]', [runs.funccount]', exit_flag_of([runs.reason])'];

if ~isempty(settings.hybrid)
  cap = settings.budget - runs(best).funccount;
  [x, fval, output.hybrid, exitflag] = finish_locally(fun, lb, ub, x, fval, settings, cap, exitflag, ...
    clock);
  funccount = funccount + output.hybrid.funcCount;
  output.funcCount = funccount;
  message = [output.message ' ' output.hybrid.message];
else
  message = output.message;
end
finish(settings, callbacks, x, fval, funccount, iterations, NaN, message);
end

function [runs, stopped] = run_starts(fun, lb, ub, settings, callbacks, clock)
% One search per seed, in parallel when asked and possible; the results do
% not depend on where a seed ran.
seeds = settings.seed + (0:settings.starts - 1);
if settings.starts > 1 && settings.use_parallel
  [runs, ran] = run_parallel(fun, lb, ub, settings, seeds, clock);
  if ran
    stopped = report_parallel(runs, settings, callbacks);
    return;
  end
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

function print_cycle_header()
fprintf('%10s %12s %16s %11s\n', 'cycle', 'f-count', 'best f(x)', 'box width');
flush_output();
end

function run = run_one(fun, lb, ub, settings, seed, max_time, progress, each_cycle, show_iter)
try
  [fval, x, funccount, iterations, reason] = tarvomin_mex(fun, lb, ub, settings.resolution, ...
    settings.refinement_cycles, settings.subdomain_cycles, seed, settings.objective_limit, ...
    max_time, progress, each_cycle, show_iter);
catch failure
  raise_as_tarvomin(failure);
end
run = struct('seed', seed, 'fval', fval, 'x', x, 'funccount', funccount, ...
             'iterations', iterations, 'reason', reason);
end

function run = skipped_run(seed, lb, reason)
% A start that never ran: the time limit had passed (reason 3), or an
% output function had stopped the search (reason 2).
run = struct('seed', seed, 'fval', NaN, 'x', NaN(size(lb)), 'funccount', 0, ...
             'iterations', 0, 'reason', reason);
end

function best = best_run(runs)
% The lowest cost; a tie goes to the lower seed, and NaN is never best.
best = 1;
for k = 2:numel(runs)
  if runs(k).fval < runs(best).fval || (isnan(runs(best).fval) && ~isnan(runs(k).fval))
    best = k;
  end
end
end

function [runs, ran] = run_parallel(fun, lb, ub, settings, seeds, clock)
% Octave: parcellfun of the parallel package; MATLAB: parfor. Each worker
% runs one start as a call of tarvomin itself, which is on the path of
% every worker (a handle to a function of this file would not reach them).
% Any failure in a worker (an error in fun, or a handle that cannot run
% there) makes the starts run again one after another, which raises a
% genuine error of fun with its own message and identifier.
runs = [];
ran = false;
one_start = struct('RefinementCycles', settings.refinement_cycles, ...
  'SubdomainCycles', settings.subdomain_cycles, 'Resolution', settings.resolution, ...
  'ObjectiveLimit', settings.objective_limit, 'Display', 'off');
deadline = seconds_now() + settings.max_time - toc(clock);
if exist('OCTAVE_VERSION', 'builtin')
  if ~load_parallel_package()
    notice(settings, ['UseParallel needs the Octave package parallel (pkg install -forge ' ...
      'parallel); the starts run one after another.']);
    return;
  end
  job = @(seed) tarvomin(fun, lb, ub, one_start, 'Seed', seed, ...
    'MaxTime', max(deadline - time(), realmin));
  failed = @(varargin) deal(NaN, NaN, NaN, struct('failed', true));
  workers = min(nproc(), numel(seeds));
  [xs, fvals, flags, outputs] = tarvomin_parcellfun(workers, job, num2cell(seeds), failed);
else
  [xs, fvals, flags, outputs] = deal(cell(1, numel(seeds)));
  parfor k = 1:numel(seeds)
    try
      [xs{k}, fvals{k}, flags{k}, outputs{k}] = tarvomin(fun, lb, ub, one_start, ...
        'Seed', seeds(k), 'MaxTime', max(deadline - seconds_now(), realmin));
    catch
      outputs{k} = struct('failed', true);
    end
  end
end
if any(cellfun(@(o) ~isstruct(o) || isfield(o, 'failed'), outputs))
  notice(settings, ['the starts could not all run in parallel workers; they run one after ' ...
    'another (a handle that calls a subfunction of your file does not reach the workers).']);
  return;
end
runs = struct('seed', num2cell(seeds), 'fval', fvals, 'x', xs, ...
  'funccount', cellfun(@(o) o.funcCount, outputs, 'UniformOutput', false), ...
  'iterations', cellfun(@(o) o.iterations, outputs, 'UniformOutput', false), ...
  'reason', cellfun(@reason_of, flags, 'UniformOutput', false));
ran = true;
end

function stopped = report_parallel(runs, settings, callbacks)
% The starts ran side by side: the display shows one line per start and
% the output and plot functions see each start as one iteration, in seed
% order, once all have ended.
stopped = false;
if strcmp(settings.display, 'iter')
  fprintf('%10s %12s %12s %16s %9s\n', 'start', 'seed', 'f-count', 'best f(x)', 'exitflag');
  for k = 1:numel(runs)
    fprintf('%10d %12d %12d %16.8g %9d\n', k, runs(k).seed, runs(k).funccount, runs(k).fval, ...
      exit_flag_of(runs(k).reason));
  end
  flush_output();
end
evaluations = 0;
best = Inf;
best_x = NaN(size(runs(1).x));
for k = 1:numel(runs)
  evaluations = evaluations + runs(k).funccount;
  if runs(k).fval < best
    best = runs(k).fval;
    best_x = runs(k).x;
  end
  values = progress_values(evaluations, best, k, NaN);
  if call_output_functions(callbacks, best_x, values, 'iter')
    stopped = true;
    return;
  end
end
end

function [x, fval, report, exitflag] = finish_locally(fun, lb, ub, x, fval, settings, cap, ...
                                                     exitflag, clock)
% A local search from the global search's best point, inside the budget's
% remaining evaluations: fminsearch here, NLopt's methods inside the MEX.
report = struct('method', strjoin(settings.hybrid.methods, ', '), 'funcCount', 0, 'fval', fval, ...
                'improved', false, 'message', '');
if exitflag == 1 || exitflag == -1
  report.message = 'Not run: the global search had stopped.';
  return;
end
if ~(settings.max_time - toc(clock) > 0)
  report.message = 'Not run: the time limit had passed.';
  return;
end
free = ub(:) > lb(:);
if ~any(free) || ~(cap >= 2) || ~isfinite(fval)
  report.message = 'Not run: nothing left to improve or no budget left.';
  return;
end
if isinf(cap)
  cap = 200 * nnz(free);
end
% A MaxFunEvals of the caller's own for the local search is honoured too.
cap = min(cap, optimget(settings.hybrid.options, 'MaxFunEvals', Inf));
if strcmp(settings.hybrid.methods{1}, 'fminsearch')
  [x, fval, report] = finish_with_fminsearch(fun, lb, ub, x, fval, settings, cap, free, report);
else
  [x, fval, report, reached] = finish_with_nlopt(fun, lb, ub, x, fval, settings, cap, clock, report);
  if reached
    exitflag = 1;
  end
end
end

function [x, fval, report] = finish_with_fminsearch(fun, lb, ub, x, fval, settings, cap, free, report)
% The search works on a scaled problem: Octave's and MATLAB's fminsearch
% make their first simplex 5% of each start coordinate, so with the start
% point at 1 in every scaled variable the first steps are a small fraction
% of each variable's range, however large the point's coordinates. Every
% point it asks for is projected onto the box before fun sees it. It
% restarts from its best point while that improves and budget remains.
range = ub(:) - lb(:);
scale = HYBRID_FIRST_STEP() * range(free) / 0.05;
local_options = optimset('Display', 'off', 'MaxIter', Inf, 'TolFun', 0, ...
  'TolX', min(settings.resolution(free) ./ scale));
local_options = optimset(local_options, settings.hybrid.options);
local_cost('start', cap, x, fval);
cleanup = onCleanup(@() local_cost('stop'));
improved = true;
while improved && local_cost('left') > nnz(free) + 1
  [base, before] = local_cost('best');
  local_options = optimset(local_options, 'MaxFunEvals', local_cost('left'));
  cost = @(z) local_cost(z, fun, base, scale, free, lb, ub);
  try
    fminsearch(cost, ones(nnz(free), 1), local_options);
  catch failure
    if ~strcmp(failure.identifier, 'tarvominLocal:budgetSpent')
      rethrow(failure);
    end
  end
  [~, after] = local_cost('best');
  improved = after < before;
end
[best_x, best_f, count] = local_cost('best');
report.funcCount = count;
report.fval = best_f;
report.improved = best_f < fval;
report.message = sprintf('fminsearch made %d evaluations from the best point of the global search', ...
  count);
if report.improved
  x = best_x;
  fval = best_f;
  report.message = [report.message ' and lowered its cost.'];
else
  report.message = [report.message ' and did not lower its cost.'];
end
end

function [x, fval, report, reached] = finish_with_nlopt(fun, lb, ub, x, fval, settings, cap, clock, ...
                                                        report)
% NLopt's method from the global search's best point (nlopt_runs); then,
% while enough of the budget is left, global and local phases in turn: a
% global search with the next seed on its share of what is left, and the
% same finish from its best point. The lowest cost of all counts. (A finish
% mostly ends well inside its share; measured in bench/hybrid/, the phases
% solve more than the first finish alone.)
start_cost = fval;
[x, fval, count, runs, reached, message] = nlopt_finish(fun, lb, ub, x, fval, settings, cap, clock);
phases = 1;
seed = settings.seed + settings.starts;
while nlopt_setting(settings.hybrid.methods{1}, 5) && isfinite(settings.budget) && ~reached && ...
    cap - count >= NLOPT_PHASE_LEAST() && seed <= double(intmax('int32'))
  remaining = settings.max_time - toc(clock);
  if ~(remaining > 0)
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
    [z, f, made, more_runs, reached, more] = nlopt_finish(fun, lb, ub, z, f, settings, ...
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
  if run.reason == 3
    break;
  end
end
report.funcCount = count;
report.fval = fval;
report.improved = fval < start_cost;
% The last run's own sentence, then what all of them did.
verdict = {'did not lower', 'lowered'};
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

function [x, fval, count, runs, reached, message] = nlopt_finish(fun, lb, ub, x, fval, settings, ...
                                                                cap, clock)
% One finish: each of the finish's NLopt methods in turn (one, or a list),
% each from the best point of the one before, within the budget cap.
count = 0;
runs = 0;
reached = false;
message = '';
for m = 1:numel(settings.hybrid.methods)
  if reached || ~(cap - count >= 1)
    break;
  end
  [x, fval, made, more_runs, reached, more] = nlopt_runs(fun, lb, ub, x, fval, settings, ...
    settings.hybrid.methods{m}, cap - count, clock);
  count = count + made;
  runs = runs + more_runs;
  if more_runs > 0
    message = more;
  end
end
end

function [x, fval, count, runs, reached, message] = nlopt_runs(fun, lb, ub, x, fval, settings, ...
                                                              method, cap, clock)
% NLopt's method inside the MEX, in the box itself (no projection), from x
% with first steps of a fraction of each variable's range; run again from
% its best point with smaller steps while that lowers the cost and budget
% remains (NLOPT_SETTINGS).
step = nlopt_setting(method, 3) * (ub - lb);
tolerance = reshape(settings.resolution, size(lb));
count = 0;
runs = 0;
reached = false;
improved = true;
message = '';
while improved && cap - count >= 1 && ~reached
  remaining = settings.max_time - toc(clock);
  if ~(remaining > 0)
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
    break;
  end
  step = step * nlopt_setting(method, 4);
end
end

function phase = phase_settings(settings, budget)
% A global search of a later phase: its share of what is left of the
% budget, in whole subdomain cycles as in choose_settings.
phase = settings;
global_budget = max(2, budget - round(settings.hybrid.share * budget));
[phase.refinement_cycles, phase.subdomain_cycles] = cycles_of(global_budget, ...
  settings.refinement_cycles);
end

function [refinement_cycles, cycles] = cycles_of(budget, refinement_cycles)
% Whole subdomain cycles of two evaluations per refinement cycle; a budget
% below one cycle shortens the cycle.
cycles = floor(budget / (2 * refinement_cycles));
if cycles == 0
  refinement_cycles = floor(budget / 2);
  cycles = 1;
end
cycles = min(cycles, double(intmax('int32')));
end

function varargout = local_cost(z, fun, base, scale, free, lb, ub)
% The local search's cost of a scaled point, with the count of evaluations
% and the best point kept across its restarts. local_cost('start', cap,
% x, f) and local_cost('stop') open and close a local search; 'left' and
% 'best' read its state. Only one local search can be open at a time.
persistent state
if ischar(z)
  switch z
    case 'start'
      if ~isempty(state)
        fail('tarvomin:nestedCall', ['cannot start a search from inside the cost function ' ...
          'or an output function of another search: one search runs at a time']);
      end
      state = struct('cap', fun, 'count', 0, 'x', base, 'f', scale);
    case 'stop'
      state = [];
    case 'left'
      varargout{1} = state.cap - state.count;
    case 'best'
      varargout = {state.x, state.f, state.count};
  end
  return;
end
if state.count >= state.cap
  error('tarvominLocal:budgetSpent', 'the local search has spent its budget');
end
x = base(:);
x(free) = x(free) + scale .* (z(:) - 1);
x = reshape(min(max(x, lb(:)), ub(:)), size(lb));
f = fun(x);
if ~(isnumeric(f) && isreal(f) && isscalar(f))
  fail('tarvomin:badObjectiveResult', 'fun returned %s; it must return a real numeric scalar, the cost', ...
    describe_result(f));
end
state.count = state.count + 1;
if f < state.f
  state.f = double(f);
  state.x = x;
end
varargout{1} = double(f);
end

function yes = load_parallel_package()
yes = exist('parcellfun') == 2; %#ok<EXIST>
if ~yes
  try
    pkg('load', 'parallel');
    yes = exist('parcellfun') == 2; %#ok<EXIST>
  catch
    yes = false;
  end
end
end

function t = seconds_now()
% Wall-clock seconds that workers and the parent agree on.
if exist('OCTAVE_VERSION', 'builtin')
  t = time();
else
  t = now() * 86400;
end
end

function notice(settings, text)
if ~strcmp(settings.display, 'off')
  fprintf('tarvomin: %s\n', text);
  flush_output();
end
end

function fail(identifier, varargin)
% Octave's own functions begin their messages with their name; MATLAB puts
% "Error using tarvomin" in front by itself.
message = sprintf(varargin{:});
if exist('OCTAVE_VERSION', 'builtin')
  message = ['tarvomin: ' message];
end
error(struct('identifier', identifier, 'message', message));
end

function raise_as_tarvomin(failure)
% The MEX's own errors carry its name, which is tarvomin's business; an
% error of fun or of an output function passes on untouched.
prefix = 'tarvomin_mex: ';
if strncmp(failure.identifier, 'tarvomin:', 9) && strncmp(failure.message, prefix, numel(prefix))
  fail(failure.identifier, '%s', failure.message(numel(prefix) + 1:end));
end
rethrow(failure);
end

function fun = read_fun(fun)
% A handle, or the name of a function as a char row.
if isa(fun, 'function_handle') && isscalar(fun)
  return;
end
if ischar(fun) && (isrow(fun) || isempty(fun))
  if isempty(fun) || ~is_function_name(fun) || ~names_function(fun)
    fail('tarvomin:badFun', 'fun ''%s'' names no function that can be found', fun);
  end
  fun = str2func(fun);
  return;
end
fail('tarvomin:badFun', 'fun must be a function handle or the name of a function, not a %s', ...
  describe(fun));
end

function yes = is_function_name(name)
% A plain function name, not a file name (with its extension, exist would
% find the file, but no handle can be made of it).
yes = isvarname(name);
end

function found = names_function(name)
% exist's codes of function files, MEX files, built-ins, P-files and
% command-line functions.
found = any(exist(name) == [2 3 5 6 103]); %#ok<EXIST>
end

function check_bounds(lb, ub)
bound = {lb, ub};
names = {'lb', 'ub'};
for i = 1:2
  value = bound{i};
  if ~isa(value, 'double') || ~isreal(value) || issparse(value)
    fail('tarvomin:badBounds', '%s must be a real, full double array, not a %s', names{i}, ...
      describe(value));
  end
  if isempty(value)
    fail('tarvomin:badBounds', '%s must not be empty', names{i});
  end
  bad = find(~isfinite(value(:)), 1);
  if ~isempty(bad)
    fail('tarvomin:badBounds', '%s must be finite, but element %d is %g', names{i}, bad, ...
      value(bad));
  end
end
if numel(lb) ~= numel(ub)
  fail('tarvomin:boundsMismatch', 'lb and ub must have the same number of elements, not %d and %d', ...
    numel(lb), numel(ub));
end
bad = find(lb(:) > ub(:), 1);
if ~isempty(bad)
  fail('tarvomin:boundsOrder', 'lb must not exceed ub, but element %d has lb = %g > ub = %g', ...
    bad, lb(bad), ub(bad));
end
% A range wider than the search can refine would lay its intervals at
% infinity.
bad = find(~(ub(:) - lb(:) <= realmax / 5), 1);
if ~isempty(bad)
  fail('tarvomin:badBounds', 'the range ub - lb of element %d is wider than %g', bad, realmax / 5);
end
end

function options = read_options(arguments)
% The options as a struct of the names the caller set, spelled as below: a
% struct, name-value pairs, or a struct followed by pairs that override it.
options = struct();
if isempty(arguments)
  return;
end
names = {};
values = {};
pairs = arguments;
given = arguments{1};
if isstruct(given) && isscalar(given)
  names = fieldnames(given)';
  values = struct2cell(given)';
  pairs = arguments(2:end);
elseif numel(arguments) == 1 && isempty(given) && isnumeric(given)
  return;
elseif numel(arguments) == 1 && ~ischar(given)
  fail('tarvomin:badOptions', ...
    'options must be a struct or name-value pairs, not a %s', describe(given));
end
if numel(pairs) == 1 && ischar(pairs{1})
  fail('tarvomin:oddOptions', 'option ''%s'' has no value', pairs{1});
end
if mod(numel(pairs), 2) ~= 0
  fail('tarvomin:oddOptions', ...
    'options given as name-value pairs must come in pairs, but there are %d arguments', ...
    numel(pairs));
end
for i = 1:2:numel(pairs)
  if ~ischar(pairs{i}) || ~isrow(pairs{i})
    fail('tarvomin:badOptions', 'option name %d must be a char row, not a %s', (i + 1) / 2, ...
      describe(pairs{i}));
  end
end
names = [names, pairs(1:2:end)];
values = [values, pairs(2:2:end)];
known = option_names();
for i = 1:numel(names)
  k = find(strcmpi(names{i}, known(:, 1)), 1);
  if isempty(values{i})
    continue;
  end
  if isempty(k)
    fail('tarvomin:unknownOption', 'unknown option ''%s''', names{i});
  end
  options.(known{k, 2}) = values{i};
end
end

function known = option_names()
% Every name a caller may use, and the option it sets.
known = {
  'MaxFunctionEvaluations', 'MaxFunctionEvaluations'
  'MaxFunEvals',            'MaxFunctionEvaluations'
  'RefinementCycles',       'RefinementCycles'
  'SubdomainCycles',        'SubdomainCycles'
  'Resolution',             'Resolution'
  'Seed',                   'Seed'
  'ObjectiveLimit',         'ObjectiveLimit'
  'Display',                'Display'
  'OutputFcn',              'OutputFcn'
  'MaxTime',                'MaxTime'
  'Starts',                 'Starts'
  'UseParallel',            'UseParallel'
  'HybridFcn',              'HybridFcn'
  'PlotFcn',                'PlotFcn'
  'PlotFcns',               'PlotFcn'
};
end

function settings = choose_settings(options, lb, ub)
% Checked options with the defaults filled in, and the budget turned into
% cycles.
n = numel(lb);
settings.refinement_cycles = whole_option(options, 'RefinementCycles', 50, 1, intmax('int32'), ...
  'tarvomin:badRefinementCycles');
has_budget = isfield(options, 'MaxFunctionEvaluations') || ~isfield(options, 'SubdomainCycles');
settings.budget = whole_option(options, 'MaxFunctionEvaluations', 20000, 2, flintmax, ...
  'tarvomin:badBudget');
settings.subdomain_cycles = whole_option(options, 'SubdomainCycles', 1, 1, intmax('int32'), ...
  'tarvomin:badSubdomainCycles');
settings.hybrid = hybrid_option(options);
settings.budget_limits = false;
global_budget = settings.budget;
if ~isempty(settings.hybrid)
  % The local finish counts inside the budget: it gets its share, and the
  % global search the rest.
  global_budget = max(2, settings.budget - round(settings.hybrid.share * settings.budget));
end
if has_budget
  [settings.refinement_cycles, cycles] = cycles_of(global_budget, settings.refinement_cycles);
  if ~isfield(options, 'SubdomainCycles') || cycles <= settings.subdomain_cycles
    settings.subdomain_cycles = cycles;
    settings.budget_limits = true;
  end
else
  settings.budget = Inf;
end
settings.resolution = resolution_option(options, lb, ub, n);
settings.seed = whole_option(options, 'Seed', 1, double(intmin('int32')), ...
  double(intmax('int32')), 'tarvomin:badSeed');
settings.objective_limit = -Inf;
if isfield(options, 'ObjectiveLimit')
  value = options.ObjectiveLimit;
  if ~is_real_scalar(value) || isnan(value)
    fail('tarvomin:badObjectiveLimit', 'option ObjectiveLimit must be a real number, not %s', ...
      describe(value));
  end
  settings.objective_limit = double(value);
end
settings.display = display_option(options);
settings.outfuns = handles_option(options, 'OutputFcn', 'tarvomin:badOutputFcn');
settings.plotfuns = handles_option(options, 'PlotFcn', 'tarvomin:badPlotFcn');
settings.starts = whole_option(options, 'Starts', 1, 1, ...
  double(intmax('int32')) - settings.seed + 1, 'tarvomin:badStarts');
settings.use_parallel = false;
if isfield(options, 'UseParallel')
  value = options.UseParallel;
  if ~islogical(value) || ~isscalar(value)
    fail('tarvomin:badUseParallel', 'option UseParallel must be true or false, not %s', ...
      describe(value));
  end
  settings.use_parallel = value;
end
settings.max_time = Inf;
if isfield(options, 'MaxTime')
  value = options.MaxTime;
  if ~is_real_scalar(value) || ~(value > 0)
    fail('tarvomin:badMaxTime', 'option MaxTime must be a positive number of seconds, not %s', ...
      describe(value));
  end
  settings.max_time = double(value);
end
end

function value = whole_option(options, name, default, lowest, highest, identifier)
value = default;
if ~isfield(options, name)
  return;
end
value = options.(name);
if ~is_real_scalar(value) || value ~= fix(value) || value < lowest || value > highest
  fail(identifier, 'option %s must be a whole number from %d to %d, not %s', name, lowest, ...
    highest, describe(value));
end
value = double(value);
end

function resolution = resolution_option(options, lb, ub, n)
if ~isfield(options, 'Resolution')
  resolution = 1e-8 * (ub(:) - lb(:));
  return;
end
value = options.Resolution;
if ~isnumeric(value) || ~isreal(value) || issparse(value) || ~any(numel(value) == [1 n])
  if n == 1
    wanted = 'a positive real scalar';
  else
    wanted = sprintf('a real scalar or %d real values, one per variable', n);
  end
  fail('tarvomin:badResolution', 'option Resolution must be %s, not %s', wanted, describe(value));
end
value = double(value(:));
bad = find(~(value > 0 & isfinite(value)), 1);
if ~isempty(bad)
  fail('tarvomin:badResolution', 'option Resolution must be positive and finite, but value %d is %g', ...
    bad, value(bad));
end
resolution = value .* ones(n, 1);
end

function display = display_option(options)
display = 'final';
if ~isfield(options, 'Display')
  return;
end
value = options.Display;
words = {'off', 'none', 'final', 'iter'};
if ~ischar(value) || ~any(strcmpi(value, words))
  fail('tarvomin:badDisplay', 'option Display must be ''off'', ''none'', ''final'' or ''iter'', not %s', ...
    describe(value));
end
display = lower(value);
if strcmp(display, 'none')
  display = 'off';
end
end

function handles = handles_option(options, name, identifier)
% A function handle or a cell array of them.
handles = {};
if ~isfield(options, name)
  return;
end
value = options.(name);
if isa(value, 'function_handle') && isscalar(value)
  handles = {value};
  return;
end
if iscell(value) && all(cellfun(@(f) isa(f, 'function_handle') && isscalar(f), value(:)'))
  handles = value(:)';
  return;
end
fail(identifier, 'option %s must be a function handle or a cell array of them, not %s', name, ...
  describe(value));
end

function hybrid = hybrid_option(options)
% [] for none, or the local methods (one, or NLopt's methods in turn), their
% options and their share of the budget.
hybrid = [];
if ~isfield(options, 'HybridFcn')
  return;
end
value = options.HybridFcn;
if is_method_list(value)
  hybrid = nlopt_list_option(value);
  return;
end
method = value;
method_options = struct();
if iscell(value) && any(numel(value) == [1 2])
  method = value{1};
  if numel(value) == 2
    method_options = value{2};
  end
end
if isa(method, 'function_handle') && isscalar(method)
  method = func2str(method);
end
nlopt_methods = NLOPT_METHODS();
if ~ischar(method) || ~any(strcmp(method, [{'fminsearch'}, nlopt_methods])) || ...
    ~(isstruct(method_options) && isscalar(method_options))
  fail('tarvomin:badHybridFcn', ['option HybridFcn must be [], @fminsearch, ''fminsearch'', ' ...
    '%s, one of them with options in a cell, {@fminsearch, optimset(...)} or ' ...
    '{''bobyqa'', struct(''MaxFunEvals'', n)}, or a list of NLopt''s methods, ' ...
    '{''bobyqa'', ''sbplx''}, not %s'], ...
    strjoin(strcat('''', nlopt_methods, ''''), ', '), describe(value));
end
share = HYBRID_LOCAL_SHARE();
methods = {method};
if ~strcmp(method, 'fminsearch')
  method_options = nlopt_options(method_options);
  require_nlopt(method);
  share = nlopt_setting(method, 2);
end
hybrid = struct('methods', {methods}, 'options', method_options, 'share', share);
end

function yes = is_method_list(value)
% Two or more names in a cell: a list of NLopt's methods, each finish
% running them in turn.
yes = iscell(value) && numel(value) >= 2 && all(cellfun(@(m) ischar(m) && isrow(m), value(:)'));
end

function hybrid = nlopt_list_option(value)
% A finish of NLopt's methods one after another, each from the best point
% of the one before; the share of the budget and the phases are those of
% the first.
methods = value(:)';
nlopt_methods = NLOPT_METHODS();
unknown = methods(~ismember(methods, nlopt_methods));
if ~isempty(unknown)
  fail('tarvomin:badHybridFcn', ['a list of methods in HybridFcn takes only NLopt''s methods ' ...
    '%s, not ''%s'''], strjoin(strcat('''', nlopt_methods, ''''), ', '), unknown{1});
end
require_nlopt(strjoin(methods, ', '));
hybrid = struct('methods', {methods}, 'options', struct(), ...
                'share', nlopt_setting(methods{1}, 2));
end

function require_nlopt(method)
if ~tarvomin_mex('local')
  fail('tarvomin:hybridUnavailable', ['HybridFcn ''%s'' needs NLopt, which this build of ' ...
    'tarvomin was made without: install NLopt (Debian and Ubuntu: libnlopt-dev; Fedora: ' ...
    'NLopt-devel; Homebrew: nlopt) and build tarvomin again; see docs/building.md. ' ...
    'HybridFcn @fminsearch needs nothing more.'], method);
end
end

function options = nlopt_options(given)
% The options of an NLopt finish: only MaxFunEvals (or
% MaxFunctionEvaluations), a cap on its evaluations; fields holding [] are
% not set, as in optimset's structs.
options = struct();
names = fieldnames(given);
for i = 1:numel(names)
  value = given.(names{i});
  if isempty(value)
    continue;
  end
  if ~any(strcmpi(names{i}, {'MaxFunEvals', 'MaxFunctionEvaluations'}))
    fail('tarvomin:badHybridFcn', ['the options of an NLopt finish in HybridFcn take only ' ...
      'MaxFunEvals, not %s'], names{i});
  end
  if ~is_real_scalar(value) || value ~= fix(value) || ~(value >= 1)
    fail('tarvomin:badHybridFcn', ['option MaxFunEvals of the NLopt finish in HybridFcn must ' ...
      'be a whole number of at least 1, not %s'], describe(value));
  end
  options.MaxFunEvals = double(value);
end
end

function flag = exit_flag_of(reason)
% The exit flag of each reason the search reports: 0 every cycle ran, 1 the
% objective limit was reached, 2 an output function stopped it, 3 the time
% limit passed.
flags = [0, 1, -1, -5];
flag = flags(reason + 1);
end

function reason = reason_of(flag)
reason = find(exit_flag_of(0:3) == flag) - 1;
end

function share = HYBRID_LOCAL_SHARE()
% The share of the budget that the local finish gets (measured in
% bench/hybrid/: 0.3 solved the most runs at 2,000 and 20,000 evaluations).
share = 0.3;
end

function step = HYBRID_FIRST_STEP()
% The local search's first steps, as a fraction of each variable's range.
step = 1e-3;
end

function methods = NLOPT_METHODS()
% NLopt's bounded local methods that HybridFcn offers.
table = NLOPT_SETTINGS();
methods = table(:, 1)';
end

function table = NLOPT_SETTINGS()
% Per method of NLopt: the share of the budget its finish gets, its first
% steps as a fraction of each variable's range, the factor by which the
% steps of each new run from its best point shrink, and whether global and
% local phases follow in turn on what is left of the budget (measured in
% bench/hybrid/nlopt_results.md).
table = {
  'bobyqa', 0.5, 0.2, 0.1, true
  'sbplx', 0.3, 0.1, 0.1, true
};
end

function least = NLOPT_PHASE_LEAST()
% The budget left below which no further phase of global search and finish
% starts: two subdomain cycles of the default length.
least = 200;
end

function value = nlopt_setting(method, column)
table = NLOPT_SETTINGS();
value = table{strcmp(table(:, 1), method), column};
end

function yes = is_real_scalar(value)
yes = (isnumeric(value) || islogical(value)) && isscalar(value) && isreal(value);
end

function text = describe(value)
% What a value is, for a message: its size and class.
if ischar(value) && isrow(value) && numel(value) <= 40
  text = sprintf('''%s''', value);
elseif (isnumeric(value) || islogical(value)) && isscalar(value)
  text = sprintf('%s %g', class(value), double(real(value)));
else
  text = sprintf('a %s %s', strjoin(arrayfun(@num2str, size(value), 'UniformOutput', false), '-by-'), ...
    class(value));
end
end

function text = describe_result(f)
% As the search's own message says it, for a cost it cannot use.
if ~isnumeric(f)
  text = sprintf('a value of class %s', class(f));
elseif isempty(f)
  text = sprintf('an empty %s array', class(f));
elseif ~isreal(f)
  text = sprintf('a complex %s value', class(f));
else
  text = sprintf('a %s %s array', strjoin(arrayfun(@num2str, size(f), 'UniformOutput', false), ...
    '-by-'), class(f));
end
end

function values = progress_values(funccount, fval, iteration, boxwidth)
values = struct('funccount', funccount, 'fval', fval, 'iteration', iteration, ...
                'boxwidth', boxwidth);
end

function stop = call_output_functions(callbacks, x, values, state)
% Every output and plot function is called; any of them can stop the
% search. Plot functions draw in the current figure.
stop = false;
kinds = {'output', 'plot'};
for kind = kinds
  functions = callbacks.(kind{1});
  for i = 1:numel(functions)
    answer = functions{i}(x, values, state);
    if ~is_real_scalar(answer)
      fail('tarvomin:badOutputFcnResult', '%s function %d (%s) must return true or false, not %s', ...
        kind{1}, i, func2str(functions{i}), describe(answer));
    end
    stop = stop || logical(answer);
  end
end
if ~isempty(callbacks.plot)
  drawnow();
end
end

function stop = report_progress(callbacks, so_far, state, x, funccount, fval, iteration, boxwidth, ...
                                show_line)
% Called by the search after each subdomain cycle ('iter'), and once more
% at the end ('last') when the display has not shown the last cycle yet.
% Counts run on across the starts made before this one.
funccount = funccount + so_far.evaluations;
iteration = iteration + so_far.iterations;
if so_far.evaluations > 0 && (so_far.best < fval || isnan(fval))
  fval = so_far.best;
  x = so_far.x;
end
if show_line
  fprintf('%10d %12d %16.8g %11.3g\n', iteration, funccount, fval, boxwidth);
  flush_output();
end
stop = false;
if strcmp(state, 'iter')
  stop = call_output_functions(callbacks, x, progress_values(funccount, fval, iteration, boxwidth), ...
    'iter');
end
end

function finish(settings, callbacks, x, fval, funccount, iterations, boxwidth, message)
call_output_functions(callbacks, x, progress_values(funccount, fval, iterations, boxwidth), 'done');
if ~strcmp(settings.display, 'off')
  fprintf('tarvomin: %s Best cost %.8g after %d evaluations.\n', message, fval, funccount);
  flush_output();
end
end

function message = stop_message(reason, settings, funccount)
per_start = '';
if settings.starts > 1
  per_start = ' per start';
end
switch reason
  case 0
    if settings.budget_limits && ~isempty(settings.hybrid)
      message = sprintf(['The global search spent its share of the budget of %d ' ...
        'evaluations%s.'], settings.budget, per_start);
    elseif settings.budget_limits && funccount == settings.budget
      message = sprintf('The budget of %d evaluations%s is spent.', settings.budget, per_start);
    elseif settings.budget_limits
      message = sprintf(['The budget of %d evaluations%s is spent as far as whole subdomain ' ...
        'cycles go.'], settings.budget, per_start);
    else
      message = sprintf('All %d subdomain cycles ran.', settings.subdomain_cycles);
    end
  case 1
    message = sprintf('The best cost reached the objective limit %s.', ...
      exact_text(settings.objective_limit));
  case 2
    message = 'An output function asked to stop.';
  otherwise
    message = sprintf('The time limit of %g seconds passed.', settings.max_time);
end
end

function text = exact_text(value)
% The shortest of the usual forms that reads back as the same double.
for digits = [6 10 15 17]
  text = sprintf('%.*g', digits, value);
  if str2double(text) == value
    return;
  end
end
end

function output = output_struct(settings, funccount, iterations, message)
output = struct('funcCount', funccount, 'iterations', iterations, ...
  'algorithm', 'tarvomex stochastic subdomain search', 'message', message, ...
  'seed', settings.seed, 'refinementCycles', settings.refinement_cycles, ...
  'subdomainCycles', settings.subdomain_cycles, 'resolution', settings.resolution);
end

function flush_output()
% Each line appears as it is made, also when the output is piped.
if exist('OCTAVE_VERSION', 'builtin')
  fflush(stdout);
else
  drawnow('update');
end
end
