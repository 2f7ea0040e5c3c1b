function test_tarvomin_starts()
% tarvomin's Starts and UseParallel: independent searches, one per seed,
% the best of them returned; run one after another or in parallel workers
% with the same bits, and one after another when the workers cannot run
% fun.
tarvomin_test_setup();
tarvomex_test_run('tarvomin starts', {
  'each start is the single search of its seed, bit for bit, and all are counted', @serial_starts
  'Starts 1 is the search without Starts', @one_start
  'a tie goes to the lower seed, NaN is never best', @ties_and_nan
  'serial starts: output functions run on across the starts, Display iter shows each start''s own', @serial_progress
  'serial starts: an output function stop leaves the later starts out', @serial_stop
  'MaxTime counts for the whole call, serial and parallel', @time_limit
  'parallel starts give the serial results, bit for bit', @parallel_same
  'parallel starts with a vectorised fun give the serial results', @parallel_vectorized
  'parallel starts: Display iter shows one line per start', @parallel_display
  'parallel starts: output functions see one iteration per start, and can stop', @parallel_progress
  'a handle the workers cannot run falls back to serial starts, with a notice', @fallback
  'an error of fun in parallel starts reaches the caller as fun raised it', @parallel_error
  'an error or a bad result of fun in a worker is raised at once, not run again', @worker_error
  'Workers sets how many processes run the starts', @workers_option
  'the packages and workers tarvomin loads go at the end, the caller''s stay', @packages_and_workers
  'an options struct followed by pairs: the pairs win', @struct_then_pairs
});
end

function r = search(fun, lb, ub, varargin)
[x, fval, exitflag, output] = tarvomin(fun, lb, ub, varargin{:});
r = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output);
end

function [r, points] = logged(cost, lb, ub, varargin)
% The search with a fun that records its points.
tarvomin_test_log('start', cost);
r = search(@(x) tarvomin_test_log('fun', x), lb, ub, varargin{:});
points = tarvomin_test_log().fun;
end

function [text, r] = captured(fun, lb, ub, varargin)
text = evalc('r = search(fun, lb, ub, varargin{:});');
end

function rows = problems()
% Rows of {what, cost, lb, ub, options, starts}: a budget, an objective
% limit some starts reach, and cycles with seeds up to the end of int32.
rows = {
  'a budget, seed 5', @tarvomex_test_sphere, [-1 -2 -1], [2 1 3], {'MaxFunEvals', 300, 'Seed', 5}, 4
  'a limit, 2-by-2 bounds, seed 2^30', @(x) sum(abs(x(:) - 0.3)), -ones(2, 2), ones(2, 2), ...
    {'ObjectiveLimit', 0.06, 'RefinementCycles', 20, 'SubdomainCycles', 6, 'Seed', 2^30}, 3
  'cycles, seeds up to intmax', @tarvomex_test_sphere, -ones(5, 1), ones(5, 1), ...
    {'SubdomainCycles', 4, 'RefinementCycles', 7, 'Resolution', 1e-6, ...
     'Seed', double(intmax('int32')) - 2}, 3
};
end

function serial_starts()
rows = problems();
for i = 1:size(rows, 1)
  [what, cost, lb, ub, options, k] = rows{i, :};
  [got, points] = logged(cost, lb, ub, options{:}, 'Starts', k, 'Display', 'off');
  seed = got.output.seed;
  singles = cell(1, k);
  expected_points = {};
  for s = 1:k
    [singles{s}, p] = logged(cost, lb, ub, struct(options{:}), 'Seed', seed + s - 1, 'Display', 'off');
    expected_points = [expected_points, p]; %#ok<AGROW>
  end
  singles = [singles{:}];
  outs = [singles.output];
  rows_expected = [seed + (0:k - 1)', [singles.fval]', [outs.funcCount]', [singles.exitflag]'];
  assert(isequal(got.output.starts, rows_expected), '%s: output.starts is\n%s\nthe single searches give\n%s', ...
    what, mat2str(got.output.starts, 17), mat2str(rows_expected, 17));
  [~, best] = min([singles.fval]);
  assert(isequal(got.x, singles(best).x) && isequal(got.fval, singles(best).fval) && ...
    got.exitflag == singles(best).exitflag, ...
    '%s: returned cost %.17g at %s (exit flag %d); seed %d alone gives %.17g at %s (%d)', what, ...
    got.fval, mat2str(got.x, 17), got.exitflag, seed + best - 1, singles(best).fval, ...
    mat2str(singles(best).x, 17), singles(best).exitflag);
  assert(isequal(points, expected_points), ['%s: fun was asked for %d points, not the %d points ' ...
    'of the single searches in seed order'], what, numel(points), numel(expected_points));
  assert(got.output.funcCount == numel(points) && got.output.funcCount == sum([outs.funcCount]) && ...
    got.output.iterations == sum([outs.iterations]), ...
    '%s: funcCount %d and %d iterations; fun ran %d times, the starts made %d in %d cycles', what, ...
    got.output.funcCount, got.output.iterations, numel(points), sum([outs.funcCount]), ...
    sum([outs.iterations]));
  same = {'seed', 'refinementCycles', 'subdomainCycles', 'resolution', 'algorithm'};
  for f = same
    assert(isequal(got.output.(f{1}), outs(1).(f{1})), '%s: output.%s differs from a single search''s', ...
      what, f{1});
  end
  ending = sprintf(' (best of %d starts: seed %d).', k, seed + best - 1);
  assert(numel(got.output.message) > numel(ending) && ...
    strcmp(got.output.message(end - numel(ending) + 1:end), ending), ...
    '%s: message "%s" does not end with "%s"', what, got.output.message, ending);
end
end

function one_start()
global tarvomin_test_reference
ref = tarvomin_test_reference;
for extra = {{'Starts', 1}, {'Starts', int8(1), 'UseParallel', true}, {'Starts', 1, 'UseParallel', false}}
  [text, got] = captured(@tarvomex_test_sphere, [-2 -1 0], [3 2 4], 'RefinementCycles', 5, ...
    'SubdomainCycles', 3, 'Resolution', 1e-3, 'Seed', 7, 'Display', 'final', extra{1}{:});
  assert(isequal(got, ref), 'options %s changed the reference search', ...
    strjoin(cellfun(@num2str, extra{1}, 'UniformOutput', false), ' '));
  assert(isequal(ref.output.starts, [7, ref.fval, ref.output.funcCount, ref.exitflag]), ...
    'output.starts of one start is %s', mat2str(ref.output.starts, 17));
  assert(isempty(strfind(text, 'starts')) && numel(strfind(text, sprintf('\n'))) == 1, ...
    'one start printed:\n%s', text);
end
end

function found = find_window(fvals, pattern)
% The first seed index where the single-search costs fvals match pattern,
% a handle of the costs of a window of consecutive seeds.
found = [];
for i = 1:numel(fvals) - 2
  if pattern(fvals(i:i + 2))
    found = i;
    return;
  end
end
end

function ties_and_nan()
lb = [-1 -2 -1];
ub = [2 1 3];
% Costs in steps of 0.25: many seeds end on the same step. The window
% wanted is a worse first seed followed by two tied seeds.
steps = @(x) round(4 * tarvomex_test_sphere(x)) / 4;
% NaN on most of the box: with two evaluations a start often sees only
% NaN.
holes = @(x) tarvomex_test_sphere(x) + 0 / (x(2) > 0);
% Rows of {what, cost, options, window pattern, seed index returned
% within the window, starts}.
rows = {
  'a tie after a worse seed', steps, {'MaxFunEvals', 20}, @(f) f(1) > f(2) && f(2) == f(3), 2, 3
  'NaN, then a cost', holes, {'MaxFunEvals', 2}, @(f) isnan(f(1)) && ~isnan(f(2)), 2, 2
  'NaN twice, then a cost', holes, {'MaxFunEvals', 2}, ...
    @(f) isnan(f(1)) && isnan(f(2)) && ~isnan(f(3)), 3, 3
  'a cost, then NaN', holes, {'MaxFunEvals', 2}, @(f) ~isnan(f(1)) && isnan(f(2)), 1, 2
  'only NaN', holes, {'MaxFunEvals', 2}, @(f) isnan(f(1)) && isnan(f(2)), 1, 2
};
for i = 1:size(rows, 1)
  [what, cost, options, pattern, pick, k] = rows{i, :};
  seeds = 1:40;
  singles = arrayfun(@(s) search(cost, lb, ub, options{:}, 'Seed', s, 'Display', 'off'), seeds);
  first = find_window([singles.fval], pattern);
  assert(~isempty(first), '%s: no window of seeds 1 to 40 fits the case; costs %s', what, ...
    mat2str([singles.fval], 6));
  for parallel = [false true]
    got = search(cost, lb, ub, options{:}, 'Seed', first, 'Starts', k, 'UseParallel', parallel, ...
      'Display', 'off');
    chosen = singles(first + pick - 1);
    assert(isequaln(got.x, chosen.x) && isequaln(got.fval, chosen.fval), ...
      '%s (parallel %d, seeds %d to %d with costs %s): returned cost %.17g, expected that of seed %d', ...
      what, parallel, first, first + k - 1, mat2str([singles(first:first + k - 1).fval], 17), ...
      got.fval, first + pick - 1);
    assert(isequaln(got.output.starts(:, 2)', [singles(first:first + k - 1).fval]), ...
      '%s (parallel %d): output.starts costs %s', what, parallel, mat2str(got.output.starts(:, 2)', 17));
    assert(~isempty(strfind(got.output.message, sprintf('seed %d)', first + pick - 1))), ...
      '%s (parallel %d): message "%s"', what, parallel, got.output.message);
  end
end
end

function stop = record_until(x, values, state, iteration)
stop = tarvomin_test_record(x, values, state) || (strcmp(state, 'iter') && values.iteration == iteration);
end

function serial_progress()
global tarvomin_test_calls
tarvomin_test_calls = {};
lb = [-1 -2 -1];
ub = [2 1 3];
options = {'MaxFunEvals', 600, 'Starts', 3, 'Seed', 2};
[text, got] = captured(@tarvomex_test_sphere, lb, ub, options{:}, 'Display', 'iter', ...
  'OutputFcn', @tarvomin_test_record);
calls = tarvomin_test_take_calls();
states = {calls.state};
cycles = got.output.iterations;
assert(cycles == 18 && isequal(states, [{'init'}, repmat({'iter'}, 1, cycles), {'done'}]), ...
  'states %s for %d cycles', strjoin(states, ' '), cycles);
values = [calls(2:end - 1).values];
assert(isequal([values.funccount], 100 * (1:cycles)) && isequal([values.iteration], 1:cycles), ...
  'the counts do not run on across the starts: funccount %s, iteration %s', ...
  mat2str([values.funccount]), mat2str([values.iteration]));
best = [values.fval];
assert(all(diff(best) <= 0), 'the best cost so far rises across the starts: %s', mat2str(best, 17));
at_x = arrayfun(@(c) tarvomex_test_sphere(c.x), calls(2:end - 1));
assert(isequal(at_x, best), 'the x of some iter call does not have the cost reported');
assert(best(end) == got.fval && isequal(calls(end).x, got.x) && ...
  calls(end).values.funccount == got.output.funcCount, 'done is not at the result');
% The display: a heading per start, then that start's own cycles, numbered
% from 1, as the search of its seed alone shows them; then the final line.
lines = strsplit(text, "\n");
assert(isempty(lines{end}), 'the display does not end with a new line');
lines(end) = [];
expected = {};
for s = 1:3
  alone = evalc('search(@tarvomex_test_sphere, lb, ub, ''MaxFunEvals'', 600, ''Seed'', s + 1, ''Display'', ''iter'');');
  alone = strsplit(alone, "\n");
  expected = [expected, {sprintf('Start %d of 3, seed %d:', s, s + 1)}, alone(1:end - 2)]; %#ok<AGROW>
end
assert(numel(lines) == numel(expected) + 1, 'Display iter printed %d lines, expected %d:\n%s', ...
  numel(lines), numel(expected) + 1, text);
for i = 1:numel(expected)
  assert(strcmp(lines{i}, expected{i}), 'line %d of Display iter is "%s", expected "%s":\n%s', i, ...
    lines{i}, expected{i}, text);
end
final = sprintf('tarvomin: %s Best cost %.8g after %d evaluations.', got.output.message, got.fval, ...
  got.output.funcCount);
assert(strcmp(lines{end}, final), 'the last line is "%s", expected "%s"', lines{end}, final);
end

function serial_stop()
global tarvomin_test_calls
tarvomin_test_calls = {};
lb = [-1 -2 -1];
ub = [2 1 3];
[got, points] = logged(@tarvomex_test_sphere, lb, ub, 'MaxFunEvals', 600, 'Starts', 4, 'Seed', 3, ...
  'Display', 'off', 'OutputFcn', @(x, v, s) record_until(x, v, s, 8));
calls = tarvomin_test_take_calls();
first = search(@tarvomex_test_sphere, lb, ub, 'MaxFunEvals', 600, 'Seed', 3, 'Display', 'off');
assert(got.exitflag == -1 && numel(points) == 800 && got.output.funcCount == 800 && ...
  got.output.iterations == 8, 'exit flag %d after %d evaluations (fun ran %d times) in %d cycles', ...
  got.exitflag, got.output.funcCount, numel(points), got.output.iterations);
expected = [3, first.fval, 600, 0; 4, NaN, 200, -1; 5, NaN, 0, -1; 6, NaN, 0, -1];
starts = got.output.starts;
assert(isequaln(starts(:, [1 3 4]), expected(:, [1 3 4])) && starts(1, 2) == first.fval && ...
  isnan(starts(3, 2)) && isnan(starts(4, 2)), 'output.starts is\n%s', mat2str(starts, 6));
assert(got.fval <= first.fval && isequal({calls.state}, [{'init'}, repmat({'iter'}, 1, 8), {'done'}]), ...
  'cost %.17g, states %s', got.fval, strjoin({calls.state}, ' '));
end

function f = slow_sphere(x)
% The cost of a search that cannot end before its time limit.
pause(1e-3);
f = tarvomex_test_sphere(x);
end

function f = slow_after(x, n)
% The sphere, at once for the first n calls, then slowly (as slow_sphere);
% slow_after('reset', n) starts counting.
persistent calls fast
if ischar(x)
  calls = 0;
  fast = n;
  f = [];
  return;
end
calls = calls + 1;
if calls > fast
  pause(1e-3);
end
f = tarvomex_test_sphere(x);
end

function time_limit()
lb = [-1 -2 -1];
ub = [2 1 3];
options = {'RefinementCycles', 5, 'SubdomainCycles', intmax('int32'), 'MaxTime', 0.1, ...
  'Starts', 3, 'Display', 'off'};
% Serial: the first start spends the whole time, the others never run.
got = search(@slow_sphere, lb, ub, options{:});
starts = got.output.starts;
assert(got.exitflag == -5 && starts(1, 4) == -5 && starts(1, 3) > 0 && ...
  isequaln(starts(2:3, 2:4), [NaN 0 -5; NaN 0 -5]) && got.output.funcCount == starts(1, 3), ...
  'serial: exit flag %d, output.starts\n%s', got.exitflag, mat2str(starts, 6));
assert(~isempty(strfind(got.output.message, 'time limit of 0.1 seconds')), 'serial: message "%s"', ...
  got.output.message);
% Serial: the first start ends on its own and is the best; the time limit
% passes in the second: the call says so (exit flag -5), not that every
% start ran.
slow_after('reset', 100);
got = search(@slow_after, lb, ub, 'MaxFunEvals', 100, 'MaxTime', 0.15, 'Starts', 3, ...
  'Display', 'off');
starts = got.output.starts;
assert(got.exitflag == -5 && starts(1, 4) == 0 && starts(1, 3) == 100 && any(starts(2:3, 4) == -5) && ...
  ~isempty(strfind(got.output.message, 'time limit of 0.15 seconds')), ...
  'serial, the limit in a later start: exit flag %d, message "%s", output.starts\n%s', ...
  got.exitflag, got.output.message, mat2str(starts, 6));
% Parallel: every start runs until the time of the call has passed (the
% cost takes its time without a subfunction, which the workers lack).
got = search(@(x) tarvomex_test_sphere(x) + 0 * sum(sin(1:2e4)), lb, ub, options{:}, 'UseParallel', true, ...
  'HybridFcn', @fminsearch);
starts = got.output.starts;
assert(got.exitflag == -5 && all(starts(:, 4) == -5) && all(starts(:, 3) > 0) && ...
  got.output.funcCount == sum(starts(:, 3)), 'parallel: exit flag %d, output.starts\n%s', ...
  got.exitflag, mat2str(starts, 6));
assert(got.output.hybrid.funcCount == 0 && ~got.output.hybrid.improved, ...
  'parallel: the local finish ran %d evaluations after the time limit', got.output.hybrid.funcCount);
end

function rows = parallel_problems()
rows = problems();
c = [0.3; -0.2];
rows(end + 1, :) = {'a closure and a local finish', @(x) sum((x - c) .^ 2) + sin(5 * x(1)), ...
  [-1; -1], [1; 1], {'MaxFunEvals', 400, 'HybridFcn', {@fminsearch, optimset('TolX', 1e-6)}}, 3};
rows(end + 1, :) = {'more starts than workers', @tarvomex_test_sphere, [-1 -2 -1], [2 1 3], ...
  {'MaxFunEvals', 20, 'Seed', 11}, nproc() + 2};
end

function parallel_same()
rows = parallel_problems();
for i = 1:size(rows, 1)
  [what, cost, lb, ub, options, k] = rows{i, :};
  [serial_text, serial] = captured(cost, lb, ub, options{:}, 'Starts', k);
  [parallel_text, parallel] = captured(cost, lb, ub, options{:}, 'Starts', k, 'UseParallel', true);
  assert(isequal(parallel, serial), ['%s: in parallel cost %.17g at %s after %d evaluations, ' ...
    'serial %.17g at %s after %d; output.starts\n%s\nserial\n%s'], what, parallel.fval, ...
    mat2str(parallel.x(:)', 17), parallel.output.funcCount, serial.fval, mat2str(serial.x(:)', 17), ...
    serial.output.funcCount, mat2str(parallel.output.starts, 17), mat2str(serial.output.starts, 17));
  % No notice: the starts did run in the workers.
  assert(strcmp(parallel_text, serial_text), '%s: in parallel it printed\n%s\nserial\n%s', what, ...
    parallel_text, serial_text);
end
end

function parallel_vectorized()
% Each worker runs its start with the vectorised fun.
rows_sphere = @tarvomin_test_rows_sphere;
options = {'MaxFunEvals', 300, 'Starts', 3, 'Seed', 4, 'Display', 'off', 'UseVectorized', true};
serial = search(rows_sphere, [-1 -2 -1], [2 1 3], options{:});
parallel = search(rows_sphere, [-1 -2 -1], [2 1 3], options{:}, 'UseParallel', true);
assert(isequal(parallel, serial), 'in parallel cost %.17g, output.starts\n%s\nserial %.17g\n%s', ...
  parallel.fval, mat2str(parallel.output.starts, 17), serial.fval, mat2str(serial.output.starts, 17));
one_point = search(rows_sphere, [-1 -2 -1], [2 1 3], options{1:end - 2});
assert(isequal(one_point.output.starts, serial.output.starts), ...
  'the vectorised starts differ from those of one point per call');
end

function parallel_display()
lb = [-1 -2 -1];
ub = [2 1 3];
[text, got] = captured(@tarvomex_test_sphere, lb, ub, 'MaxFunEvals', 300, 'Starts', 4, 'Seed', 6, ...
  'UseParallel', true, 'Display', 'iter');
lines = strsplit(text, "\n");
expected = {sprintf('%10s %12s %12s %16s %9s', 'start', 'seed', 'f-count', 'best f(x)', 'exitflag')};
starts = got.output.starts;
for k = 1:4
  expected{end + 1} = sprintf('%10d %12d %12d %16.8g %9d', k, starts(k, [1 3 2 4])); %#ok<AGROW>
end
expected{end + 1} = sprintf('tarvomin: %s Best cost %.8g after %d evaluations.', got.output.message, ...
  got.fval, got.output.funcCount);
expected{end + 1} = '';
assert(isequal(lines, expected), 'Display iter printed:\n%s\nexpected:\n%s', text, strjoin(expected, "\n"));
assert(isequal(starts(:, [1 3 4]), [(6:9)', 300 * ones(4, 1), zeros(4, 1)]), 'output.starts\n%s', ...
  mat2str(starts, 6));
end

function parallel_progress()
global tarvomin_test_calls
tarvomin_test_calls = {};
lb = [-1 -2 -1];
ub = [2 1 3];
options = {'MaxFunEvals', 300, 'Starts', 4, 'Seed', 1, 'Display', 'off'};
serial = search(@tarvomex_test_sphere, lb, ub, options{:});
got = search(@tarvomex_test_sphere, lb, ub, options{:}, 'UseParallel', true, 'OutputFcn', @tarvomin_test_record, ...
  'PlotFcn', @(x, v, s) false);
calls = tarvomin_test_take_calls();
assert(isequal({calls.state}, {'init', 'iter', 'iter', 'iter', 'iter', 'done'}), 'states %s', ...
  strjoin({calls.state}, ' '));
starts = serial.output.starts;
values = [calls(2:5).values];
assert(isequal([values.funccount], cumsum(starts(:, 3))') && isequal([values.iteration], 1:4) && ...
  isequal([values.fval], cummin(starts(:, 2))'), ['iter values: funccount %s, iteration %s, ' ...
  'fval %s; the starts made %s with costs %s'], mat2str([values.funccount]), ...
  mat2str([values.iteration]), mat2str([values.fval], 17), mat2str(starts(:, 3)'), ...
  mat2str(starts(:, 2)', 17));
at_x = arrayfun(@(c) tarvomex_test_sphere(c.x), calls(2:5));
assert(isequal(at_x, [values.fval]), 'the x of an iter call does not have the cost reported');
done = calls(end);
assert(isequal(done.x, got.x) && done.values.fval == got.fval && ...
  done.values.funccount == got.output.funcCount, 'done is not at the result');
assert(isequal(got, serial), 'the output function changed the parallel search');
% A stop at the second start: every start has run, the local finish is
% skipped.
got = search(@tarvomex_test_sphere, lb, ub, options{:}, 'UseParallel', true, ...
  'HybridFcn', @fminsearch, 'OutputFcn', @(x, v, s) record_until(x, v, s, 2));
calls = tarvomin_test_take_calls();
assert(got.exitflag == -1 && isequal({calls.state}, {'init', 'iter', 'iter', 'done'}), ...
  'exit flag %d, states %s', got.exitflag, strjoin({calls.state}, ' '));
assert(got.output.hybrid.funcCount == 0 && ~got.output.hybrid.improved && ...
  got.output.funcCount == sum(got.output.starts(:, 3)), ...
  'after the stop the local finish made %d evaluations', got.output.hybrid.funcCount);
end

function f = local_sphere(x)
% A cost the parallel workers cannot reach: a subfunction of this file.
f = tarvomex_test_sphere(x);
end

function fallback()
lb = [-1 -2 -1];
ub = [2 1 3];
options = {'MaxFunEvals', 200, 'Starts', 3, 'Seed', 4};
[serial_text, serial] = captured(@tarvomex_test_sphere, lb, ub, options{:});
notice = ['tarvomin: the starts run one after another: the workers cannot run fun ' ...
  '(''local_sphere'' undefined near line 1, column 6): it calls a function that exists in this ' ...
  'session only, such as a subfunction of your file called from an anonymous function, or a ' ...
  'function defined at the prompt.'];
% Rows of {fun, display, what it prints before the serial result}: an
% anonymous function that calls a subfunction of this file cannot run in
% a worker; a handle straight to the subfunction can.
rows = {
  @(x) local_sphere(x), 'final', [notice "\n"]
  @(x) local_sphere(x), 'off', ''
  @local_sphere, 'final', ''
};
for i = 1:size(rows, 1)
  [fun, display, expected_notice] = rows{i, :};
  [text, got] = captured(fun, lb, ub, options{:}, 'UseParallel', true, 'Display', display);
  assert(isequal(got, serial), 'row %d: the parallel starts gave cost %.17g, serial starts %.17g', ...
    i, got.fval, serial.fval);
  expected_text = [expected_notice serial_text];
  if strcmp(display, 'off')
    expected_text = '';
  end
  assert(strcmp(text, expected_text), 'row %d (%s, Display %s) printed:\n%s\nexpected:\n%s', i, ...
    func2str(fun), display, text, expected_text);
end
% A closure over a value that parcellfun cannot send (the package prints
% a line of its own before the notice).
map = containers.Map();
map('shift') = 0;
[text, got] = captured(@(x) tarvomex_test_sphere(x) + map('shift'), lb, ub, options{:}, ...
  'UseParallel', true);
start = 'tarvomin: the starts run one after another: parcellfun cannot send fun to the workers (';
assert(isequal(got, serial) && ~isempty(strfind(text, start)) && ...
  strcmp(text(end - numel(serial_text) + 1:end), serial_text), ...
  'a closure over a containers.Map: cost %.17g, serial %.17g; it printed:\n%s', got.fval, ...
  serial.fval, text);
end

function parallel_error()
lb = [-1 -2 -1];
ub = [2 1 3];
fun = @(x) error('my:own:id', 'refused the point %s', mat2str(x, 17));
options = {'MaxFunEvals', 200, 'Starts', 3, 'Seed', 4};
% The same search run serially raises the error of the first point.
raised = false;
try
  search(fun, lb, ub, options{:}, 'Display', 'off');
catch own
  raised = true;
end
assert(raised, 'the serial search did not fail');
for display = {'off', 'final'}
  text = '';
  try
    text = evalc('search(fun, lb, ub, options{:}, ''UseParallel'', true, ''Display'', display{1});');
    error('test:noError', 'the parallel search did not fail');
  catch err
  end
  assert(strcmp(err.identifier, own.identifier) && strcmp(err.message, own.message), ...
    'Display %s: the error reached the caller as [%s] "%s", fun raises [%s] "%s"', display{1}, ...
    err.identifier, err.message, own.identifier, own.message);
  tarvomin_test_expect_recovery(sprintf('an error of fun in parallel starts (Display %s)', display{1}));
end
end

function worker_error()
% fun fails only outside this process, in the workers: had the starts run
% again here, the call would have succeeded.
lb = [-1 -2 -1];
ub = [2 1 3];
options = {'MaxFunEvals', 200, 'Starts', 2, 'Seed', 4, 'UseParallel', true};
parent = getpid();
% Rows of {what, fun, identifier, message pattern}.
rows = {
  'an error with an identifier', @(x) tarvomin_test_fail_in_workers(x, parent, 'my:worker', 'no, %d', 7), ...
    'my:worker', '^no, 7$'
  'an error without one', @(x) tarvomin_test_fail_in_workers(x, parent, 'plain %s', 'refusal'), '', '^plain refusal$'
  'a char result', @(x) tarvomin_test_fail_in_workers(x, parent, 'abc'), 'tarvomin:badObjectiveResult', ...
    '^tarvomin: fun returned a value of class char; it must return a real numeric scalar'
};
for i = 1:size(rows, 1)
  [what, fun, identifier, pattern] = rows{i, :};
  for display = {'off', 'final'}
    text = '';
    failure = [];
    try
      text = evalc('search(fun, lb, ub, options{:}, ''Display'', display{1});');
    catch failure
    end
    assert(~isempty(failure), '%s (Display %s): the call succeeded, so the starts ran here:\n%s', ...
      what, display{1}, text);
    assert(strcmp(failure.identifier, identifier) && ~isempty(regexp(failure.message, pattern, 'once')), ...
      '%s (Display %s): raised [%s] "%s"', what, display{1}, failure.identifier, failure.message);
    tarvomin_test_expect_recovery(sprintf('%s in a worker (Display %s)', what, display{1}));
  end
end
end

function count = processes_of(lb, ub, options)
% How many processes evaluated fun in a search with these options.
folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() tarvomex_test_remove_folder(folder));
search(@(x) tarvomin_test_note_process(x, folder), lb, ub, options{:});
count = numel(dir(folder)) - 2;
end

function workers_option()
lb = [-1 -2 -1];
ub = [2 1 3];
options = {'MaxFunEvals', 100, 'Starts', 3, 'Seed', 8, 'Display', 'off', 'UseParallel', true};
serial = search(@tarvomex_test_sphere, lb, ub, options{1:end - 2});
% Rows of {Workers, processes expected}; Workers without UseParallel, or
% beyond the starts, changes nothing.
rows = {1, 1; 2, 2; 3, 3; 50, 3};
for i = 1:size(rows, 1)
  [workers, expected] = rows{i, :};
  count = processes_of(lb, ub, [options, {'Workers', workers}]);
  assert(count == expected, 'Workers %d: %d processes ran the starts, expected %d', workers, count, ...
    expected);
  got = search(@tarvomex_test_sphere, lb, ub, options{:}, 'Workers', workers);
  assert(isequal(got, serial), 'Workers %d changed the result', workers);
end
assert(processes_of(lb, ub, [options(1:end - 2), {'Workers', 2, 'UseParallel', false}]) == 1, ...
  'Workers without UseParallel ran the starts elsewhere');
end

function yes = is_loaded(name)
list = pkg('list');
yes = any(cellfun(@(p) strcmp(p.name, name) && p.loaded, list));
end

function packages_and_workers()
lb = [-1 -2 -1];
ub = [2 1 3];
options = {'MaxFunEvals', 100, 'Starts', 2, 'Display', 'off', 'UseParallel', true};
assert(~is_loaded('parallel') && ~is_loaded('struct'), 'the test starts with parallel or struct loaded');
before = tarvomin_test_child_octaves();
% tarvomin loads the packages itself: it leaves neither them nor workers.
search(@tarvomex_test_sphere, lb, ub, options{:});
assert(~is_loaded('parallel') && ~is_loaded('struct'), 'tarvomin left parallel or struct loaded');
left = setdiff(tarvomin_test_child_octaves(), before);
assert(isempty(left), 'tarvomin left workers %s running', mat2str(left));
% The caller loads parallel: the package and its workers stay, and the
% next call runs on the same workers.
pkg('load', 'parallel');
cleanup = onCleanup(@() unload_parallel());
search(@tarvomex_test_sphere, lb, ub, options{:});
first = setdiff(tarvomin_test_child_octaves(), before);
search(@tarvomex_test_sphere, lb, ub, options{:});
second = setdiff(tarvomin_test_child_octaves(), before);
assert(is_loaded('parallel') && is_loaded('struct'), 'tarvomin unloaded the caller''s packages');
assert(numel(first) == 2 && isequal(first, second), 'the workers were %s, then %s', mat2str(first), ...
  mat2str(second));
end

function unload_parallel()
parcellfun_set_nproc(0);
pkg('unload', 'parallel', 'struct');
end

function struct_then_pairs()
lb = [-1 -2 -1];
ub = [2 1 3];
base = struct('MaxFunEvals', 300, 'Starts', 2, 'Seed', 2, 'Display', 'final');
expected = search(@tarvomex_test_sphere, lb, ub, 'MaxFunEvals', 300, 'Starts', 3, 'Seed', 5, ...
  'Display', 'off');
got = search(@tarvomex_test_sphere, lb, ub, base, 'seed', 5, 'Starts', 3, 'DISPLAY', 'off');
assert(isequal(got, expected), 'the pairs did not override the struct: seeds %s', ...
  mat2str(got.output.starts(:, 1)'));
end
