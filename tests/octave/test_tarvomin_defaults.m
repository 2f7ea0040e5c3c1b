function test_tarvomin_defaults()
% tarvomin's default scheme (the lead bobyqa, the search on a short share,
% CMA-ES, the pass over the variables one at a time, bobyqa and sbplx, then
% phases) and HybridFcn 'none', the search alone: what runs when HybridFcn
% is not set, the budget kept to the evaluation in every phase, the same
% bits on every call and with a vectorised fun, which gets each CMA-ES
% generation and each of the pass's grids as one call, and fun's errors,
% the time limit and the objective limit inside the CMA-ES phase and the
% pass. A build without NLopt must refuse the default before any
% evaluation and still run HybridFcn 'none'.
tarvomin_test_setup();
common = {
  'HybridFcn ''none'' is the seven-input tarvomex search, bit for bit', @none_is_tarvomex
};
if tarvomin_test_have_default()
  cases = [common; {
    'without HybridFcn, or with [], the default scheme runs', @default_is_the_scheme
    'every phase keeps to the budget and every evaluation is counted', @budgets
    'the same call gives the same bits', @reproducible
    'output says why the call stopped, what ran and what each phase did', @reports
    'a vectorised fun: the same bits, a CMA-ES generation or a grid of the pass per call, fixed variables held', @batches
    'an error or a bad result of fun in the CMA-ES phase reaches the caller unchanged', @cmaes_failures
    'MaxTime ends the CMA-ES phase after the call of fun past it', @cmaes_time_limit
    'ObjectiveLimit ends the scheme with exit flag 1', @objective_limit
    'beyond 40 free variables: a diagonal CMA-ES and sbplx for bobyqa, fixed variables not counted', @many_variables
    'the pass over the variables finds the narrow well in each of them', @sweep_finds_wells
    'ObjectiveLimit and MaxTime end the pass at the call of fun that reaches or passes them', @sweep_stops
    'NaN or Inf where the scheme starts: every phase goes on and the budget is spent', @not_finite_at_the_start
    '-Inf in any phase is the result and ends the call at that evaluation', @minus_inf_ends_every_phase
    'no finite cost in the whole call: exit flag -2, and a message that says so', @no_finite_cost
    'a bad result at the lead''s first evaluation is refused as at any other', @lead_bad_result
  }];
else
  cases = [common; {
    'without NLopt the default is refused before any evaluation', @unavailable
  }];
end
tarvomex_test_run('tarvomin default scheme', cases);
end

function [r, calls] = counted(cost, lb, ub, varargin)
% One call whose fun records its points; calls is how many it was asked.
tarvomin_test_log('start', cost);
[x, fval, exitflag, output] = tarvomin(@(x) tarvomin_test_log('fun', x), lb, ub, 'Display', 'off', ...
  varargin{:});
r = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output);
calls = numel(tarvomin_test_log().fun);
end

function f = tilted(x)
% Smooth, correlated and with its minimum 0.25 off the box's center.
z = x(:) - 0.25;
f = sum(z .^ 2) + 10 * (z(1) - z(end)) ^ 2;
end

function none_is_tarvomex()
% Rows of {lb, ub, refinement cycles, subdomain cycles, seed}, each with
% HybridFcn 'none' in every spelling, against tarvomex's search of the same
% settings (objective1 is the sphere here).
rows = {
  [-2 -1 0], [3 2 4], 5, 3, 7
  [-1; -1], [1; 1], 10, 20, 2^31 - 1
  -ones(1, 6), 2 * ones(1, 6), 50, 4, 0
};
for i = 1:size(rows, 1)
  [lb, ub, refinement, cycles, seed] = rows{i, :};
  resolution = 1e-6 * (ub(:) - lb(:));
  tarvomin_test_log('start', @tarvomex_test_sphere);
  [cost, point, evaluations] = tarvomex(lb(:), ub(:), resolution, refinement, cycles, seed, -Inf);
  for spelling = {'none', 'NONE', 'None'}
    [x, fval, ~, output] = tarvomin(@tarvomex_test_sphere, lb, ub, 'HybridFcn', spelling{1}, ...
      'RefinementCycles', refinement, 'SubdomainCycles', cycles, 'Resolution', resolution, ...
      'Seed', seed, 'Display', 'off');
    assert(isequal({fval, x(:), output.funcCount}, {cost, point, evaluations}) && ...
      ~isfield(output, 'hybrid'), ['row %d, HybridFcn ''%s'': cost %.17g after %d evaluations, ' ...
      'tarvomex %.17g after %d'], i, spelling{1}, fval, output.funcCount, cost, evaluations);
  end
end
end

function default_is_the_scheme()
lb = -ones(1, 4);
ub = 2 * ones(1, 4);
[scheme, calls] = counted(@tilted, lb, ub, 'MaxFunEvals', 3000, 'Seed', 4);
hybrid = scheme.output.hybrid;
assert(strcmp(hybrid.method, 'cmaes, sweep, bobyqa, sbplx') && hybrid.funcCount > 0, ...
  'the default ran %s with %d evaluations', hybrid.method, hybrid.funcCount);
assert(calls == scheme.output.funcCount && calls <= 3000, 'fun ran %d times, funcCount %d', calls, ...
  scheme.output.funcCount);
% The lead bobyqa starts at the box's center, before the search.
first = tarvomin_test_log().fun{1};
assert(isequal(first, lb + (ub - lb) / 2), 'the first point was %s, not the center', mat2str(first));
% The search gets 0.3% of the budget: the first start of output.starts.
assert(scheme.output.starts(1, 3) == 8, 'the search made %d evaluations, not 0.3%% of 3000 in whole cycles', ...
  scheme.output.starts(1, 3));
alone = tarvomin_test_quiet_search(@tilted, lb, ub, 'MaxFunEvals', 3000, 'Seed', 4);
assert(scheme.fval < 1e-12 && scheme.fval < alone.fval, ['the default reached %.3g, the search ' ...
  'alone %.3g'], scheme.fval, alone.fval);
given = struct('MaxFunEvals', 3000, 'Seed', 4, 'Display', 'off');
for same = {{given, 'HybridFcn', []}, {setfield(given, 'HybridFcn', [])}, ...
            {given, 'MaxFunEvals', 3000, 'HybridFcn', []}}
  tarvomin_test_log('start', @tilted);
  [x, fval, exitflag, output] = tarvomin(@(x) tarvomin_test_log('fun', x), lb, ub, same{1}{:});
  got = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output);
  assert(isequal(got, scheme), 'an empty HybridFcn gave cost %.17g, the default %.17g', got.fval, ...
    scheme.fval);
end
end

function budgets()
% Rows of {dimension, budget}: tiny budgets, budgets below one phase,
% budgets with several phases and budgets whose finish has room for the
% pass over the variables (1, 1000 and 2, 2000); each also with Starts 2
% and in a box with a fixed variable.
rows = {1, 2; 1, 37; 2, 5; 3, 60; 3, 199; 5, 1000; 8, 4321; 1, 1000; 2, 2000};
for i = 1:size(rows, 1)
  [n, budget] = rows{i, :};
  for variant = {{}, {'Starts', 2}, {'fixed'}}
    lb = -2 * ones(1, n);
    ub = 3 * ones(1, n);
    options = variant{1};
    if isequal(options, {'fixed'})
      lb(end) = 0.5;
      ub(end) = 0.5;
      options = {};
    end
    [r, calls] = counted(@tilted, lb, ub, 'MaxFunEvals', budget, options{:});
    what = sprintf('row %d (n = %d, budget %d, %s)', i, n, budget, ...
      strjoin(cellfun(@num2str, variant{1}, 'UniformOutput', false), ' '));
    limit = budget * (1 + isequal(options, {'Starts', 2}));
    assert(calls == r.output.funcCount && calls <= limit, '%s: fun ran %d times, funcCount %d', ...
      what, calls, r.output.funcCount);
    points = cat(1, tarvomin_test_log().fun{:});
    assert(all(all(points >= lb & points <= ub)), '%s: a point outside the box', what);
    assert(isfinite(r.fval) && all(r.x >= lb & r.x <= ub), '%s: result %g at %s', what, r.fval, ...
      mat2str(r.x));
    if any(lb < ub)
      check_phases(r, what);
    end
  end
end
end

function check_phases(r, what)
% output.phases: one element per phase that made evaluations, which sum to
% funcCount; each one's best before is the one before's best after, the
% bests never rise, and the last one's is fval; the iterations sum to
% output.iterations.
phases = r.output.phases;
assert(isequal(fieldnames(phases)', {'method', 'funcCount', 'iterations', 'fvalBefore', 'fvalAfter'}), ...
  '%s: output.phases has the fields %s', what, strjoin(fieldnames(phases)', ', '));
assert(all([phases.funcCount] > 0) && sum([phases.funcCount]) == r.output.funcCount, ...
  '%s: the phases made %s evaluations, funcCount %d', what, mat2str([phases.funcCount]), ...
  r.output.funcCount);
assert(phases(1).fvalBefore == Inf && isequal([phases(2:end).fvalBefore], [phases(1:end - 1).fvalAfter]) && ...
  all([phases.fvalAfter] <= [phases.fvalBefore]) && phases(end).fvalAfter == r.fval, ...
  '%s: the phases'' costs %s, fval %.17g', what, mat2str([[phases.fvalBefore]; [phases.fvalAfter]]), r.fval);
assert(sum([phases.iterations]) == r.output.iterations, '%s: %d iterations in the phases, output %d', ...
  what, sum([phases.iterations]), r.output.iterations);
known = {'initialPoints', 'lead', 'search', 'cmaes', 'sweep', 'bobyqa', 'sbplx'};
assert(all(ismember({phases.method}, known)), '%s: phases %s', what, strjoin({phases.method}, ', '));
end

function reports()
% Rows of {options, exit flag, how output.message begins}: each way a call
% of the default scheme ends, with output.phases consistent, the algorithm
% naming what ran and the message leading with why it stopped, then where
% the result came from.
lb = -ones(1, 3);
ub = 2 * ones(1, 3);
bumpy = @(x) sum((x(:) - 0.3) .^ 2) + 0.5 * sum(1 - cos(7 * (x(:) - 0.3)));
rows = {
  {},                                                        0,  'The budget of 6000 evaluations is spent.'
  {'ObjectiveLimit', 1e-6},                                  1,  'The best cost reached the objective limit 1e-06.'
  {'OutputFcn', @(x, v, s) strcmp(s, 'iter') && v.funccount >= 3000}, -1, ...
     'An output function asked to stop, in the cmaes phase.'
  {'PlotFcn', @(x, v, s) strcmp(s, 'iter') && strcmp(v.phase, 'sweep')}, -1, ...
     'An output function asked to stop, in the sweep phase.'
  {'MaxTime', 0.3},                                          -5, 'The time limit of 0.3 seconds passed, in the '
  {'MaxStallEvaluations', 400},                              3,  'The best cost improved by no more than FunctionTolerance 1e-06'
  {'InitialPoints', [0.3 0.3 0.3]},                          1,  'The best cost reached the objective limit 0.'
};
for i = 1:size(rows, 1)
  [options, flag, begins] = rows{i, :};
  budget = {'MaxFunEvals', 6000};
  if i == size(rows, 1)
    options = [options, {'ObjectiveLimit', 0}];
  elseif flag == -5
    budget = {'MaxFunEvals', 1e8};
  end
  [r, calls] = counted(bumpy, lb, ub, budget{:}, options{:});
  what = sprintf('row %d', i);
  assert(r.exitflag == flag && strncmp(r.output.message, begins, numel(begins)), ...
    '%s: exit flag %d, message "%s"', what, r.exitflag, r.output.message);
  assert(calls == r.output.funcCount, '%s: fun ran %d times, funcCount %d', what, calls, r.output.funcCount);
  check_phases(r, what);
  came = regexp(r.output.message, 'came from phase (\d+) of (\d+) \((\w+)\)', 'tokens', 'once');
  at = str2double(came{1});
  assert(str2double(came{2}) == numel(r.output.phases) && strcmp(came{3}, r.output.phases(at).method) && ...
    r.output.phases(at).fvalAfter == r.fval && r.output.phases(at).fvalBefore > r.fval, ...
    '%s: "%s" for phases %s', what, r.output.message, strjoin({r.output.phases.method}, ', '));
  ran = regexprep({r.output.phases.method}, '^lead$', 'bobyqa lead');
  ran = ran(~strcmp(ran, 'initialPoints'));
  [~, first] = unique(ran, 'first');
  assert(strncmp(r.output.algorithm, ['default scheme: ' strjoin(ran(sort(first)), ', ')], ...
    16 + numel(strjoin(ran(sort(first)), ', '))), '%s: algorithm "%s"', what, r.output.algorithm);
end
% The lead's and the finish's reports agree: the finish is measured from
% the best of the lead and the search.
r = counted(@tilted, -ones(1, 2), 2 * ones(1, 2), 'MaxFunEvals', 4000);
assert(isempty(strfind(r.output.message, 'did not lower')) && ...
  ~isempty(strfind(r.output.hybrid.message, 'the cost of the lead and the search')) && ...
  r.output.hybrid.funcCount == sum([r.output.phases(3:end).funcCount]), ...
  'the reports disagree: "%s" / "%s"', r.output.message, r.output.hybrid.message);
end

function reproducible()
lb = [-3 -1 -2 0];
ub = [1 2 2 4];
rastrigin = @(x) 10 * numel(x) + sum(x(:) .^ 2 - 10 * cos(2 * pi * x(:)));
first = counted(rastrigin, lb, ub, 'MaxFunEvals', 6000, 'Seed', 11);
again = counted(rastrigin, lb, ub, 'MaxFunEvals', 6000, 'Seed', 11);
assert(isequal(first, again) && isequal(typecast(first.x(:), 'uint64'), typecast(again.x(:), 'uint64')), ...
  'the same call gave cost %.17g, then %.17g', first.fval, again.fval);
other = counted(rastrigin, lb, ub, 'MaxFunEvals', 6000, 'Seed', 12);
assert(~isequal(tarvomin_test_log().fun, {}) && ~isequal(other.output.starts, first.output.starts), ...
  'another seed gave the same search');
end

function batches()
% A box with a fixed variable; the vectorised fun logs each call's rows.
lb = [-2 0.5 -1 -3 -1];
ub = [3 0.5 2 1 4];
options = {'MaxFunEvals', 6000, 'Seed', 2};
[one, calls] = counted(@tilted, lb, ub, options{:});
tarvomin_test_log('start', @tilted);
[x, fval, exitflag, output] = tarvomin(@(X) rows_logged(X), lb, ub, options{:}, 'UseVectorized', true, ...
  'Display', 'off');
batch = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output);
sizes = cellfun(@(X) size(X, 1), tarvomin_test_log().fun);
assert(isequal(bits(batch), bits(one)), 'vectorised: cost %.17g after %d evaluations, not %.17g after %d', ...
  fval, output.funcCount, one.fval, one.output.funcCount);
assert(sum(sizes) == calls && numel(sizes) < calls / 4, ['%d evaluations in %d calls (%d one at a ' ...
  'time): no more than a quarter as many calls'], sum(sizes), numel(sizes), calls);
% The pass's coarse grid of each of the four free variables is one call.
assert(sum(sizes == 101) >= 4, 'the pass sent %d grids of 101 values', sum(sizes == 101));
points = cat(1, tarvomin_test_log().fun{:});
assert(all(points(:, 2) == 0.5) && all(all(points >= lb & points <= ub)), ...
  'a point outside the box or off the fixed value');
end

function f = rows_logged(X)
% A vectorised tilted cost that logs each call's rows as one entry.
f = zeros(size(X, 1), 1);
for k = 1:size(X, 1)
  f(k) = tilted(X(k, :));
end
tarvomin_test_log('fun', X);
end

function value = bits(value)
% Doubles by their bit patterns, so that a last-bit difference counts.
if isstruct(value)
  value = structfun(@bits, value, 'UniformOutput', false);
elseif isa(value, 'double')
  value = typecast(value(:), 'uint64');
end
end

function cmaes_failures()
% The lead and the search end well before call 400 at this budget; the
% CMA-ES phase runs from there.
lb = -ones(1, 3);
ub = ones(1, 3);
rows = {
  'an error of fun',         'mine:failed',                {'mine:failed', 'fun failed at %d', 400}
  'an error without an id',  'Octave:undefined-function',  {'Octave:undefined-function', 'no such thing'}
  'a result that is a cell', 'tarvomin:badObjectiveResult', {{1}}
  'no result',               'tarvomin:badObjectiveResult', {[]}
};
for i = 1:size(rows, 1)
  [what, identifier, failure] = rows{i, :};
  tarvomin_test_log('start', @tilted);
  call = @() tarvomin(@(x) tarvomin_test_fail_at(x, 400, failure{:}), lb, ub, 'MaxFunEvals', 4000, ...
    'Display', 'off');
  err = tarvomin_test_expect_failure(what, call, identifier, '');
  assert(numel(tarvomin_test_log().fun) == 400, '%s: fun ran %d times, not 400', what, ...
    numel(tarvomin_test_log().fun));
  assert(isempty(strfind(err.message, 'tarvomin_mex')), '%s: the message speaks of the MEX: %s', what, ...
    err.message);
  tarvomin_test_expect_recovery(what);
end
end

function cmaes_time_limit()
% Fast for the lead and the search (where the finish begins is read off a
% call without MaxTime), then 20 ms a call: MaxTime passes in the CMA-ES
% phase, the finish's first, which ends at the first call after it.
lb = -ones(1, 3);
ub = ones(1, 3);
options = {'MaxFunEvals', 20000, 'Display', 'off'};
[~, ~, ~, whole] = tarvomin(@tilted, lb, ub, options{:});
finish_begins = whole.funcCount - whole.hybrid.funcCount;
tarvomin_test_log('start', @tilted);
slow = @(x) slow_after(finish_begins + 5, 0.02, x);
started = tic;
[x, fval, exitflag, output] = tarvomin(slow, lb, ub, options{:}, 'MaxTime', 1.5);
seconds = toc(started);
calls = numel(tarvomin_test_log().fun);
assert(exitflag == -5 && output.funcCount == calls && calls > finish_begins && ...
  calls < finish_begins + 200 && seconds < 10, ['exit flag %d after %d evaluations (%d calls; the ' ...
  'finish began after %d) and %.1f s'], exitflag, output.funcCount, calls, finish_begins, seconds);
assert(isfinite(fval) && all(x >= lb & x <= ub) && ...
  ~isempty(strfind(output.hybrid.message, 'time limit of 1.5 seconds')), 'cost %g, message "%s"', fval, ...
  output.hybrid.message);
tarvomin_test_expect_recovery('MaxTime in the CMA-ES phase');
end

function f = slow_after(count, seconds, x)
f = tarvomin_test_log('fun', x);
if numel(tarvomin_test_log().fun) > count
  pause(seconds);
end
end

function objective_limit()
lb = -ones(1, 5);
ub = 2 * ones(1, 5);
[r, calls] = counted(@tilted, lb, ub, 'MaxFunEvals', 20000, 'ObjectiveLimit', 1e-6);
assert(r.exitflag == 1 && r.fval <= 1e-6 && calls == r.output.funcCount && calls < 20000, ...
  'exit flag %d, cost %g after %d evaluations', r.exitflag, r.fval, calls);
end

function many_variables()
% Rows of {free variables, fixed ones, what the finish says it runs}.
rows = {
  40, 0, 'cmaes, sweep, bobyqa, sbplx'
  41, 0, 'cmaes (diagonal), sweep, sbplx'
  40, 3, 'cmaes, sweep, bobyqa, sbplx'
  60, 1, 'cmaes (diagonal), sweep, sbplx'
};
for i = 1:size(rows, 1)
  [free, fixed, method] = rows{i, :};
  lb = [-2 * ones(1, free), 0.5 * ones(1, fixed)];
  ub = [3 * ones(1, free), 0.5 * ones(1, fixed)];
  [r, calls] = counted(@tilted, lb, ub, 'MaxFunEvals', 100 * (free + fixed));
  assert(strcmp(r.output.hybrid.method, method) && calls == r.output.funcCount && ...
    calls <= 100 * (free + fixed) && r.fval < tilted(lb + (ub - lb) / 2), ...
    'row %d: %s, %d calls, cost %g', i, r.output.hybrid.method, calls, r.fval);
end
end

function f = wells(x)
% A narrow deep well in each variable, at WELLS, on a rippled floor: a sum of
% one-variable terms that neither CMA-ES nor the search solves at this
% budget, and a pass over the variables does.
x = x(:);
f = sum(0.5 * (1 - cos(8 * x)) + 0.02 * x .^ 2 - 3 * exp(-((x - WELLS()) / 0.1) .^ 2));
end

function centres = WELLS()
centres = linspace(-3.7, 4.1, 10)';
end

function sweep_finds_wells()
% A box whose grid, stepped from lb, would end a rounding past ub.
lb = -4.7 * ones(1, 10);
ub = 5.1 * ones(1, 10);
for seed = 1:2
  [r, calls] = counted(@wells, lb, ub, 'MaxFunEvals', 20000, 'Seed', seed);
  assert(max(abs(r.x(:) - WELLS())) < 0.01 && r.fval < -23.8, ...
    'seed %d: %.6g at %s, %.3g from the wells', seed, r.fval, mat2str(r.x, 4), max(abs(r.x(:) - WELLS())));
  assert(calls == r.output.funcCount && calls <= 20000, 'seed %d: fun ran %d times, funcCount %d', seed, ...
    calls, r.output.funcCount);
  points = cat(1, tarvomin_test_log().fun{:});
  assert(all(all(points >= lb & points <= ub)), 'seed %d: a point outside the box, %s', seed, ...
    mat2str(points(find(any(points < lb | points > ub, 2), 1), :), 17));
end
end

function sweep_stops()
lb = -5 * ones(1, 10);
ub = 5 * ones(1, 10);
% Only the pass gets below -23.8 (sweep_finds_wells): the call ends at the
% call of fun that does.
[r, calls] = counted(@wells, lb, ub, 'MaxFunEvals', 20000, 'Seed', 1, 'ObjectiveLimit', -23.8);
costs = cellfun(@wells, tarvomin_test_log().fun);
assert(r.exitflag == 1 && calls == r.output.funcCount && calls < 20000 && costs(end) <= -23.8 && ...
  all(costs(1:end - 1) > -23.8), 'exit flag %d after %d evaluations, the last cost %.6g', r.exitflag, ...
  calls, costs(end));
% Where the pass begins: variable 1 at the box's lower bound, then one
% grid step up, every other variable held.
points = cat(1, tarvomin_test_log().fun{:});
step = (ub(1) - lb(1)) / 100;
begins = find(points(1:end - 1, 1) == lb(1) & points(2:end, 1) == lb(1) + step & ...
  all(points(1:end - 1, 2:end) == points(2:end, 2:end), 2), 1);
assert(~isempty(begins), 'no pass over the variables in the %d points', calls);
% Slow from just after there: MaxTime passes inside the pass, which ends at
% the first call after it with the best point so far.
tarvomin_test_log('start', @wells);
slow = @(x) slow_after(begins + 5, 0.05, x);
[x, fval, exitflag, output] = tarvomin(slow, lb, ub, 'MaxFunEvals', 20000, 'Seed', 1, 'MaxTime', 1, ...
  'Display', 'off');
calls = numel(tarvomin_test_log().fun);
assert(exitflag == -5 && output.funcCount == calls && calls < begins + 10 * 161, ...
  'exit flag %d after %d evaluations (%d calls; the pass began at %d)', exitflag, output.funcCount, calls, ...
  begins);
assert(fval == min(cellfun(@wells, tarvomin_test_log().fun)) && ...
  ~isempty(strfind(output.hybrid.message, 'time limit of 1 seconds')), 'cost %g, message "%s"', fval, ...
  output.hybrid.message);
end

function not_finite_at_the_start()
% Rows of {what, cost, lb, ub, budget}: NaN at the box's center and around
% it (0 / 0), and Inf on all but a corner of the box that a uniform point
% reaches one time in twenty; the lowest cost is 0 in both. The scheme gave
% up after the lead's 1 and the search's 6 or 60 evaluations.
rows = {
  'NaN around the center', @(x) sum((x - 0.8) .^ 2) + 0 / (x(1) > 0.6 && x(2) > 0.6), [0 0], [1 1], 2000
  'Inf outside a corner', @(x) merge(sum(x) > 6.5, sum((x - 0.8) .^ 2), Inf), zeros(1, 10), ...
    ones(1, 10), 20000
};
for i = 1:size(rows, 1)
  [what, cost, lb, ub, budget] = rows{i, :};
  [r, calls] = counted(cost, lb, ub, 'MaxFunEvals', budget);
  assert(r.exitflag == 0 && r.fval < 1e-6 && r.fval == cost(r.x) && calls == r.output.funcCount && ...
    calls > 0.9 * budget, '%s: exit flag %d, cost %.6g after %d of %d evaluations: %s', what, ...
    r.exitflag, r.fval, calls, budget, r.output.hybrid.message);
end
end

function minus_inf_ends_every_phase()
% Rows of {phase, the call of fun within it that returns -Inf, options}:
% the sphere otherwise, whose costs are all above 0.22. At 5,000 evaluations
% in 3 variables every phase runs (the lead's first is the box's center).
% -Inf was dropped as the worst cost in the lead and NLopt's finish.
rows = {
  'lead', 1, {}
  'lead', 20, {}
  'search', 5, {}
  'cmaes', 100, {}
  'sweep', 200, {}
  'nlopt', 30, {}
  'later search', 100, {}
  'nlopt', 30, {'ObjectiveLimit', -1}
};
for i = 1:size(rows, 1)
  [phase, at, options] = rows{i, :};
  what = sprintf('-Inf at call %d of the %s', at, phase);
  minus_inf_in('reset');
  [r, calls] = counted(@(x) minus_inf_in(x, phase, at), -ones(1, 3), ones(1, 3), 'MaxFunEvals', 5000, ...
    options{:});
  costs = [tarvomin_test_log().fun_costs{:}];
  first = find(costs == -Inf, 1);
  assert(~isempty(first), '%s: the %s never made %d calls (%d in all)', what, phase, at, calls);
  % The search checks its costs against the limit after each pair of
  % points, as it does at any ObjectiveLimit; every other phase at once.
  after = tarvomin_test_pick(any(strcmp(phase, {'search', 'later search'})), 1, 0);
  assert(r.fval == -Inf && r.exitflag == 1 && calls == r.output.funcCount && calls - first <= after && ...
    isequal(r.x, tarvomin_test_log().fun{first}), ...
    '%s: cost %.6g, exit flag %d after %d evaluations (fun ran %d times, -Inf at call %d)', what, ...
    r.fval, r.exitflag, r.output.funcCount, calls, first);
end
end

function f = minus_inf_in(x, phase, at)
% The sphere plus 0.22, and -Inf at the at-th call made by the phase
% (tarvomin_test_phase); minus_inf_in('reset') counts afresh.
persistent count
if ischar(x)
  count = 0;
  return;
end
f = sum((x - 0.3) .^ 2) + 0.22;
if strcmp(tarvomin_test_phase(), phase)
  count = count + 1;
  if count == at
    f = -Inf;
  end
end
end

function no_finite_cost()
% Rows of {what, cost, lb, ub, options, exit flag}: with no finite cost in
% the whole call it fails with -2 (after every phase has run on its
% budget), a call stopped otherwise keeps its own exit flag, and one finite
% cost, or -Inf, is a result. The message says so whenever no finite cost
% was found. These calls ended with exit flag 0, as if they had succeeded.
lb = [-1 -2 -1];
ub = [2 1 3];
center_only = @(x) merge(isequal(x, (lb + ub) / 2), 5, NaN);
stop_at_once = @(x, values, state) strcmp(state, 'iter');
rows = {
  'NaN everywhere', @(x) NaN, lb, ub, {}, -2
  'Inf everywhere', @(x) Inf, lb, ub, {}, -2
  'Inf and NaN', @(x) merge(x(1) > 0, Inf, NaN), lb, ub, {}, -2
  'the search alone', @(x) NaN, lb, ub, {'HybridFcn', 'none'}, -2
  'fminsearch', @(x) NaN, lb, ub, {'HybridFcn', @fminsearch}, -2
  'bobyqa', @(x) Inf, lb, ub, {'HybridFcn', 'bobyqa'}, -2
  'a vectorised fun', @(X) NaN(size(X, 1), 1), lb, ub, {'UseVectorized', true}, -2
  'a box of one point', @(x) NaN, ub, ub, {}, -2
  'two starts', @(x) NaN, lb, ub, {'Starts', 2}, -2
  'stopped by an output function', @(x) NaN, lb, ub, {'HybridFcn', 'none', 'OutputFcn', stop_at_once}, -1
  'a finite cost at the center only', center_only, lb, ub, {}, 0
  '-Inf everywhere', @(x) -Inf, lb, ub, {}, 1
};
for i = 1:size(rows, 1)
  [what, cost, lo, hi, options, exitflag] = rows{i, :};
  [r, calls] = counted(cost, lo, hi, 'MaxFunEvals', 2000, options{:});
  points = cellfun('size', tarvomin_test_log().fun, 1);
  said = ~isempty(strfind(r.output.message, 'No point with a finite cost was found'));
  assert(r.exitflag == exitflag && sum(points) == r.output.funcCount && said == (exitflag < 0) && ...
    isequaln(r.fval, min(cell2mat(tarvomin_test_log().fun_costs(:)))), ...
    '%s: exit flag %d, cost %g after %d evaluations (%d calls): %s', what, r.exitflag, r.fval, ...
    r.output.funcCount, calls, r.output.message);
end
[r, calls] = counted(@(x) NaN, lb, ub, 'MaxFunEvals', 2000);
assert(calls > 1800 && r.output.hybrid.funcCount > 1500, ['NaN everywhere: %d evaluations, %d of ' ...
  'them after the search'], calls, r.output.hybrid.funcCount);
% Parallel workers (where fun cannot log) report their starts' own ends:
% each start is the whole call with its seed, which found no finite cost.
[~, fval, exitflag, output] = tarvomin(@(x) NaN, lb, ub, 'MaxFunEvals', 2000, 'Starts', 2, ...
  'UseParallel', true, 'Display', 'off');
assert(isnan(fval) && exitflag == -2 && isequal(output.starts(:, 4), [-2; -2]), ...
  'two starts in parallel: cost %g, exit flag %d', fval, exitflag);
end

function lead_bad_result()
% What fun returns at the lead's first evaluation, the box's center, is
% refused as at any other evaluation (here the 400th, in the CMA-ES
% phase): the same identifier and message, and fun is not called again.
% The lead took it as no value, and the call went on.
values = {'a char', 'a'; 'a cell', {1}; 'empty', []; 'a row', [1 2]; 'complex', 1 + 2i; ...
  'a logical', true};
lb = -ones(1, 3);
ub = ones(1, 3);
for i = 1:size(values, 1)
  [what, value] = values{i, :};
  failures = cell(1, 2);
  for at = [1 400]
    tarvomin_test_log('start', @tilted);
    call = @() tarvomin(@(x) bad_only_at(x, at, value), lb, ub, 'MaxFunEvals', 4000, 'Display', 'off');
    failures{1 + (at > 1)} = tarvomin_test_expect_failure(what, call, 'tarvomin:badObjectiveResult', '');
    assert(numel(tarvomin_test_log().fun) == at, '%s at call %d: fun ran %d times', what, at, ...
      numel(tarvomin_test_log().fun));
  end
  assert(strcmp(failures{1}.message, failures{2}.message), '%s: "%s" at the center, "%s" later', what, ...
    failures{1}.message, failures{2}.message);
end
end

function f = bad_only_at(x, call, value)
% The recorded cost, and value at fun's call number `call` alone.
f = tarvomin_test_log('fun', x);
if numel(tarvomin_test_log().fun) == call
  f = value;
end
end

function unavailable()
lb = -ones(1, 3);
ub = ones(1, 3);
for options = {{'Display', 'off'}, {'Display', 'off', 'HybridFcn', []}, ...
               {struct('MaxFunEvals', 100, 'Display', 'off')}}
  tarvomin_test_log('start', @tilted);
  call = @() tarvomin(@(x) tarvomin_test_log('fun', x), lb, ub, options{1}{:});
  tarvomin_test_expect_failure('the default', call, 'tarvomin:defaultUnavailable', ...
    'needs NLopt.*HybridFcn ''none''');
  assert(isempty(tarvomin_test_log().fun), 'fun ran before the refusal');
end
r = tarvomin_test_quiet_search(@tilted, lb, ub, 'MaxFunEvals', 300, 'HybridFcn', 'none');
assert(r.output.funcCount == 300 && isfinite(r.fval), 'HybridFcn ''none'' did not run the search');
end
