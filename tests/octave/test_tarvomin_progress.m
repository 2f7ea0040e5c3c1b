function test_tarvomin_progress()
% What tarvomin shows and tells while it runs: the Display levels, printed
% through the host (so evalc captures every line), and the output
% functions with their states, values and stop requests, for the search
% alone and through every phase of the default scheme.
tarvomin_test_setup();
scheme = {};
if tarvomin_test_have_default()
  scheme = {
    'the default scheme reports through every phase the true count and best', @scheme_reports
    'a stop asked in any phase of the default scheme ends the call within one batch', @scheme_stops
    'Display iter announces each phase of the default scheme, its lines bounded', @scheme_display
    'watching the default scheme leaves its results as they were', @scheme_unchanged
    'the stall rule ends a call whose best cost no longer improves', @stall_rule
  };
end
cases = [{
  'Display off or none prints nothing', @display_off
  'Display final prints one line with why it stopped and the best cost', @display_final
  'Display iter shows a header, each of the first ten cycles and the last', @display_iter
  'Display iter on a long run shows far fewer lines than cycles', @display_long_run
  'output functions see init, each cycle, then done, with the best so far', @output_states
  'output functions and the display leave the search as it was', @search_unchanged
  'an output function stops the search before the first evaluation', @stop_at_init
  'an output function stops the search after a cycle', @stop_at_cycle
  'every output function of a cell array is called, any can stop', @several_output_functions
}; scheme];
tarvomex_test_run('tarvomin progress', cases);
end

function [text, result] = captured(varargin)
% Runs tarvomin on the test problem with the given options and returns all
% it printed, and its results in a struct.
[text, x, fval, exitflag, output] = run_captured(@tarvomex_test_sphere, [-1 -2 -1], [2 1 3], varargin{:});
result = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output);
end

function [text, x, fval, exitflag, output] = run_captured(fun, lb, ub, varargin)
options = tarvomin_test_alone(varargin);
text = evalc('[x, fval, exitflag, output] = tarvomin(fun, lb, ub, options{:});');
end

function stop = stop_at(values, state, iteration)
stop = strcmp(state, 'iter') && values.iteration == iteration;
end

function endings = ways_to_end()
% Option lists that end a search in each way there is.
endings = {
  {'MaxFunEvals', 600, 'RefinementCycles', 10}
  {'SubdomainCycles', 4, 'RefinementCycles', 10}
  {'ObjectiveLimit', 0.5 + 1e-2}
  {'OutputFcn', @(x, values, state) stop_at(values, state, 3), 'RefinementCycles', 10}
  {'OutputFcn', @(x, values, state) true}
  {'MaxTime', 0.05, 'SubdomainCycles', intmax('int32'), 'RefinementCycles', 10}
};
end

function display_off()
endings = ways_to_end();
for level = {'off', 'none', 'OFF'}
  for i = 1:numel(endings)
    text = captured('Display', level{1}, endings{i}{:});
    assert(isempty(text), 'Display %s, ending %d printed:\n%s', level{1}, i, text);
  end
end
end

function line = final_line(result)
line = sprintf('tarvomin: %s Best cost %.8g after %d evaluations.\n', result.output.message, ...
  result.fval, result.output.funcCount);
end

function display_final()
endings = ways_to_end();
for i = 1:numel(endings)
  for level = {{}, {'Display', 'final'}, {'Display', 'Final'}}
    [text, result] = captured(level{1}{:}, endings{i}{:});
    assert(strcmp(text, final_line(result)), 'ending %d printed "%s", expected "%s"', i, text, ...
      final_line(result));
  end
end
end

function lines = iter_lines(text, result)
% The cycle lines of a Display iter output as rows of [cycle, f-count,
% best, box width], after checking the header and the final line.
rows = strsplit(text, "\n");
assert(isempty(rows{end}), 'the output does not end with a new line:\n%s', text);
rows(end) = [];
header = sprintf('%10s %12s %16s %11s', 'cycle', 'f-count', 'best f(x)', 'box width');
assert(numel(rows) >= 2 && strcmp(rows{1}, header), 'the output does not begin with the header:\n%s', text);
assert(strcmp([rows{end} "\n"], final_line(result)), 'the last line is "%s", expected "%s"', ...
  rows{end}, final_line(result));
lines = zeros(numel(rows) - 2, 4);
for i = 2:numel(rows) - 1
  tokens = regexp(rows{i}, '^ +(\d+) +(\d+) +(\S+) +(\S+)$', 'tokens', 'once');
  assert(numel(tokens) == 4, 'line %d is not a cycle line: "%s"', i, rows{i});
  lines(i - 1, :) = str2double(tokens);
end
if ~isempty(lines)
  cycles = lines(:, 1)';
  assert(all(diff(cycles) > 0), 'the cycles shown are not in order: %s', mat2str(cycles));
  first = 1:min(10, result.output.iterations);
  assert(numel(cycles) >= numel(first) && isequal(cycles(first), first), ...
    'the first cycles shown are %s', mat2str(cycles));
  assert(cycles(end) == result.output.iterations && lines(end, 2) == result.output.funcCount, ...
    'the last line is cycle %d after %d evaluations; the search ran %d cycles, %d evaluations', ...
    cycles(end), lines(end, 2), result.output.iterations, result.output.funcCount);
  assert(strcmp(strtrim(sprintf('%16.8g', result.fval)), strtrim(sprintf('%16.8g', lines(end, 3)))), ...
    'the last line shows the best cost %.8g, the search returned %.8g', lines(end, 3), result.fval);
  assert(all(diff(lines(:, 3)) <= 0), 'the best cost shown rises: %s', mat2str(lines(:, 3)'));
  assert(all(lines(:, 4) > 0 & lines(:, 4) <= 1), 'box widths outside (0, 1]: %s', ...
    mat2str(lines(:, 4)'));
end
end

function display_iter()
% Rows of {options, number of cycle lines}; a run of more than ten cycles
% shows the first ten and the last, and not every one between (its cycles
% take microseconds, lines come at most twice a second).
rows = {
  {'SubdomainCycles', 3, 'RefinementCycles', 10},            3
  {'SubdomainCycles', 10, 'RefinementCycles', 10},           10
  {'SubdomainCycles', 40, 'RefinementCycles', 1},            []
  {'MaxFunEvals', 38},                                        1
  {'ObjectiveLimit', 0.5 + 1e-4, 'RefinementCycles', 2},      []
  {'OutputFcn', @(x, values, state) stop_at(values, state, 4), 'RefinementCycles', 10}, 4
  {'OutputFcn', @(x, values, state) stop_at(values, state, 40), 'RefinementCycles', 1}, []
  {'OutputFcn', @(x, values, state) true},                    0
};
for i = 1:size(rows, 1)
  [options, count] = rows{i, :};
  [text, result] = captured('Display', 'iter', options{:});
  try
    lines = iter_lines(text, result);
  catch failure
    error('row %d: %s', i, failure.message);
  end
  if isempty(count)
    assert(result.output.iterations > 20, 'row %d: only %d cycles ran', i, result.output.iterations);
    assert(size(lines, 1) >= 11 && size(lines, 1) < result.output.iterations, ...
      'row %d: %d cycle lines for %d cycles:\n%s', i, size(lines, 1), result.output.iterations, text);
  else
    assert(size(lines, 1) == count, 'row %d: %d cycle lines, expected %d:\n%s', i, size(lines, 1), ...
      count, text);
  end
  whole = lines(:, 1) < result.output.iterations | result.exitflag ~= 1;
  assert(isequal(lines(whole, 2), 2 * result.output.refinementCycles * lines(whole, 1)), ...
    'row %d: the f-counts %s are not two per refinement cycle', i, mat2str(lines(:, 2)'));
end
end

function display_long_run()
% Thousands of short cycles take far less than a second each: after the
% first ten, lines come at most twice a second, and the last one always.
[text, result] = captured('Display', 'iter', 'SubdomainCycles', 3000, 'RefinementCycles', 1);
lines = iter_lines(text, result);
assert(result.output.iterations == 3000, '%d cycles ran', result.output.iterations);
assert(size(lines, 1) < 100, '%d lines for %d cycles', size(lines, 1), result.output.iterations);
assert(isequal(lines(:, 2), 2 * lines(:, 1)), 'the f-counts are not two per cycle');
end

function [calls, result] = recorded(fun, lb, ub, varargin)
global tarvomin_test_calls
tarvomin_test_calls = {};
options = tarvomin_test_alone([{'Display', 'off'}, varargin]);
[x, fval, exitflag, output] = tarvomin(fun, lb, ub, options{:});
result = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output);
calls = [tarvomin_test_calls{:}];
end

function check_states(calls, result, lb, what)
% init, one iter for each cycle completed, done; the values and the point
% of each state as they are at that time.
states = {calls.state};
iterations = result.output.iterations;
expected = [{'init'}, repmat({'iter'}, 1, iterations), {'done'}];
assert(isequal(states, expected), '%s: states %s for %d cycles', what, strjoin(states, ' '), iterations);
values = [calls.values];
fields = {'funccount', 'fval', 'iteration', 'boxwidth', 'phase'};
assert(isequal(fieldnames(values)', fields), '%s: optimValues has the fields %s', what, ...
  strjoin(fieldnames(values)', ', '));
shaped = arrayfun(@(c) isa(c.x, 'double') && isequal(size(c.x), size(lb)), calls);
assert(all(shaped), '%s: x of state %d is not a double of lb''s shape', what, find(~shaped, 1));
init = calls(1);
assert(all(isnan(init.x(:))) && isnan(init.values.fval) && init.values.funccount == 0 && ...
  init.values.iteration == 0 && init.values.boxwidth == 1, '%s: init gave x %s and %s', what, ...
  mat2str(init.x(:)'), disp_values(init.values));
iter = calls(2:end - 1);
for k = 1:numel(iter)
  v = iter(k).values;
  assert(v.iteration == k, '%s: iter call %d says iteration %d', what, k, v.iteration);
  assert(v.fval == tarvomex_test_sphere(iter(k).x), '%s: at iteration %d fval %.17g is not the cost at x', ...
    what, k, v.fval);
  assert(v.boxwidth > 0 && v.boxwidth <= 1, '%s: box width %g at iteration %d', what, v.boxwidth, k);
  if k < numel(iter) || result.exitflag ~= 1
    assert(v.funccount == 2 * result.output.refinementCycles * k, ...
      '%s: %d evaluations after %d cycles', what, v.funccount, k);
  end
end
best = arrayfun(@(c) c.values.fval, iter);
assert(all(diff(best) <= 0), '%s: the best cost so far rises: %s', what, mat2str(best, 17));
done = calls(end);
assert(isequaln(done.x, result.x) && isequaln(done.values.fval, result.fval) && ...
  done.values.funccount == result.output.funcCount && done.values.iteration == iterations, ...
  '%s: done gave x %s and %s; the search returned x %s, fval %.17g after %d evaluations', what, ...
  mat2str(done.x(:)', 17), disp_values(done.values), mat2str(result.x(:)', 17), result.fval, ...
  result.output.funcCount);
if iterations > 0
  assert(isequal(iter(end).x, result.x) && iter(end).values.fval == result.fval && ...
    iter(end).values.funccount == result.output.funcCount, ...
    '%s: the last iter call is not at the result', what);
end
end

function text = disp_values(values)
text = sprintf('funccount %g, fval %.17g, iteration %g, boxwidth %g', values.funccount, values.fval, ...
  values.iteration, values.boxwidth);
end

function output_states()
% Rows of {what, lb, ub, options}.
rows = {
  'row bounds, budget',      [-1 -2 -1], [2 1 3], {'MaxFunEvals', 600, 'RefinementCycles', 10}
  '2-by-3 bounds, cycles',   [-1 -2 -1; 0 0 0], [2 1 3; 1 1 1], {'SubdomainCycles', 25, 'RefinementCycles', 3}
  'limit reached mid-cycle', [-1 -1 -1], [1 1 1], {'ObjectiveLimit', 0.5 + 1e-2, 'RefinementCycles', 50}
  'one variable',            4, 5, {'SubdomainCycles', 12, 'RefinementCycles', 2}
};
for i = 1:size(rows, 1)
  [what, lb, ub, options] = rows{i, :};
  [calls, result] = recorded(@tarvomex_test_sphere, lb, ub, 'OutputFcn', @tarvomin_test_record, options{:});
  check_states(calls, result, lb, what);
  if strcmp(what, 'limit reached mid-cycle')
    assert(result.exitflag == 1 && mod(result.output.funcCount, 100) ~= 0, ...
      '%s: exit flag %d after %d evaluations', what, result.exitflag, result.output.funcCount);
  end
end
end

function search_unchanged()
% The progress machinery runs between cycles: whatever it does, fun is
% asked for the same points and the search ends the same.
base = {'MaxFunEvals', 2000, 'RefinementCycles', 4, 'Seed', 9};
kinds = {
  {'Display', 'off'}
  {'Display', 'iter'}
  {'Display', 'off', 'OutputFcn', @tarvomin_test_record}
  {'Display', 'iter', 'OutputFcn', {@tarvomin_test_record, @(x, values, state) false}}
};
for i = 1:numel(kinds)
  tarvomin_test_log('start', @tarvomex_test_sphere);
  [~, x, fval, exitflag, output] = run_captured(@(x) tarvomin_test_log('fun', x), [-1 -2 -1], ...
    [2 1 3], base{:}, kinds{i}{:});
  got = {x, fval, exitflag, output, tarvomin_test_log().fun};
  if i == 1
    expected = got;
  end
  assert(isequal(got, expected), 'options %d changed the search: cost %.17g at %s, without %.17g at %s', ...
    i, fval, mat2str(x, 17), expected{2}, mat2str(expected{1}, 17));
end
end

function stop_at_init()
stop_init = @(x, values, state) tarvomin_test_record(x, values, state) || strcmp(state, 'init');
for lb = {[-1 -2 -1], [-1 -2 -1; 0 0 0]}
  tarvomin_test_log('start', @tarvomex_test_sphere);
  [calls, result] = recorded(@(x) tarvomin_test_log('fun', x), lb{1}, lb{1} + 1, 'OutputFcn', stop_init);
  assert(isempty(tarvomin_test_log().fun), 'fun ran %d times', numel(tarvomin_test_log().fun));
  assert(isequal({calls.state}, {'init', 'done'}), 'states %s', strjoin({calls.state}, ' '));
  assert(result.exitflag == -1 && isnan(result.fval) && isequal(size(result.x), size(lb{1})) && ...
    all(isnan(result.x(:))) && result.output.funcCount == 0 && result.output.iterations == 0, ...
    'exit flag %d, fval %g, x %s, %d evaluations, %d cycles', result.exitflag, result.fval, ...
    mat2str(result.x(:)'), result.output.funcCount, result.output.iterations);
  assert(~isempty(strfind(result.output.message, 'before the first evaluation')), 'message "%s"', ...
    result.output.message);
  check_states(calls, result, lb{1}, 'stopped at init');
end
end

function stop_at_cycle()
% Rows of {cycle to stop after, the true value returned}.
rows = {1, true; 3, 1; 7, int8(1); 20, 2.5};
for i = 1:size(rows, 1)
  [cycle, yes] = rows{i, :};
  stop = @(x, values, state) tarvomin_test_record(x, values, state) || ...
    (strcmp(state, 'iter') && values.iteration == cycle && yes);
  tarvomin_test_log('start', @tarvomex_test_sphere);
  [calls, result] = recorded(@(x) tarvomin_test_log('fun', x), [-1 -2 -1], [2 1 3], ...
    'OutputFcn', stop, 'RefinementCycles', 5);
  what = sprintf('stop after cycle %d with %s %g', cycle, class(yes), yes);
  assert(result.exitflag == -1 && result.output.iterations == cycle && ...
    result.output.funcCount == 10 * cycle && numel(tarvomin_test_log().fun) == 10 * cycle, ...
    '%s: exit flag %d after %d cycles, %d evaluations', what, result.exitflag, ...
    result.output.iterations, result.output.funcCount);
  assert(strcmp(result.output.message, 'An output function asked to stop.'), '%s: message "%s"', ...
    what, result.output.message);
  check_states(calls, result, [-1 -2 -1], what);
end
end

function stop = tagged(tag, x, values, state, stop_after)
global tarvomin_test_calls
tarvomin_test_calls{end + 1} = struct('x', x, 'values', values, 'state', [tag ':' state]);
stop = strcmp(state, 'iter') && values.iteration == stop_after;
end

function several_output_functions()
% Called in the order given, all of them in every state, also once one
% has asked to stop.
first = @(x, values, state) tagged('a', x, values, state, Inf);
second = @(x, values, state) tagged('b', x, values, state, 2);
[calls, result] = recorded(@tarvomex_test_sphere, [-1 -2 -1], [2 1 3], 'OutputFcn', {first, second}, ...
  'RefinementCycles', 5);
expected = {'a:init', 'b:init', 'a:iter', 'b:iter', 'a:iter', 'b:iter', 'a:done', 'b:done'};
assert(isequal({calls.state}, expected), 'calls %s', strjoin({calls.state}, ' '));
assert(result.exitflag == -1 && result.output.iterations == 2, 'exit flag %d after %d cycles', ...
  result.exitflag, result.output.iterations);
% A stop at init by the first still calls the second.
[calls, result] = recorded(@tarvomex_test_sphere, [-1 -2 -1], [2 1 3], 'OutputFcn', ...
  {@(x, values, state) true, second});
assert(isequal({calls.state}, {'b:init', 'b:done'}) && result.exitflag == -1, 'calls %s', ...
  strjoin({calls.state}, ' '));
% A column cell, and one of a single handle.
[calls, result] = recorded(@tarvomex_test_sphere, [-1 -2 -1], [2 1 3], 'OutputFcn', {first; second}, ...
  'RefinementCycles', 5);
assert(isequal({calls.state}, expected) && result.exitflag == -1, 'a column cell: calls %s', ...
  strjoin({calls.state}, ' '));
[calls, result] = recorded(@tarvomex_test_sphere, [-1 -2 -1], [2 1 3], 'OutputFcn', {second}, ...
  'RefinementCycles', 5);
assert(isequal({calls.state}, expected(2:2:end)) && result.exitflag == -1, 'one handle in a cell: calls %s', ...
  strjoin({calls.state}, ' '));
end

function [result, costs, calls] = watched(cost, lb, ub, stop_at, varargin)
% The default scheme on cost with tarvomin_test_costs as fun and output
% function: what it returned, every cost made and every call it was told.
tarvomin_test_costs('start', cost, stop_at);
[x, fval, exitflag, output] = tarvomin(@(x) tarvomin_test_costs('fun', x), lb, ub, 'Display', 'off', ...
  'OutputFcn', @(x, values, state) tarvomin_test_costs('outfun', x, values, state), varargin{:});
result = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output);
[costs, calls] = tarvomin_test_costs();
end

function f = bumpy(x)
% Many minima around a tilted bowl: every phase of the scheme has work.
z = x(:) - 0.3;
f = sum(z .^ 2) + 0.5 * sum(1 - cos(7 * z)) + (z(1) - z(end)) ^ 2;
end

function scheme_reports()
% On a 20,000-evaluation call: a report at least every 1% of the budget
% (the batches: a cycle of the search, a CMA-ES generation or 50 of its
% points, a grid of the pass, 50 evaluations of NLopt's methods), each with
% the count and the lowest cost that fun had truly returned by then, in
% every phase, the iterations counting up to output.iterations.
[result, costs, calls] = watched(@bumpy, -ones(1, 3), 2 * ones(1, 3), Inf);
assert(result.output.funcCount > 19000 && numel(costs) == result.output.funcCount, ...
  '%d evaluations, %d costs', result.output.funcCount, numel(costs));
iter = calls(strcmp({calls.state}, 'iter'));
values = [iter.values];
counts = [values.funccount];
assert(isequal(counts, [iter.evaluated]), 'the reported counts are not the evaluations made: %s', ...
  mat2str(find(counts ~= [iter.evaluated], 3)));
assert(isequal([values.fval], [iter.lowest]), 'a reported best is not the lowest cost made: report %d', ...
  find([values.fval] ~= [iter.lowest], 1));
gaps = diff([0, counts, result.output.funcCount]);
assert(all(gaps <= 200), 'a gap of %d evaluations between reports', max(gaps));
for k = find(~cellfun(@isempty, {iter.x}))
  assert(tarvomin_test_costs_fun_at(iter(k).x) == values(k).fval, 'report %d: x is not its best', k);
end
phases = unique({values.phase});
wanted = {'lead', 'search', 'cmaes', 'sweep', 'bobyqa', 'sbplx'};
assert(all(ismember(wanted, phases)), 'phases seen: %s', strjoin(phases, ', '));
assert(all(diff([values.iteration]) >= 0) && calls(end).values.iteration == result.output.iterations, ...
  'the iterations run %s, output.iterations %d', mat2str(unique([values.iteration])), ...
  result.output.iterations);
done = calls(end);
assert(strcmp(done.state, 'done') && done.values.funccount == numel(costs) && done.values.fval == result.fval, ...
  'done told %d evaluations and cost %g', done.values.funccount, done.values.fval);
end

function f = tarvomin_test_costs_fun_at(x)
f = bumpy(x);
end

function scheme_stops()
% A stop asked at evaluation k of each phase ends the call by k + one batch
% (101: a coarse grid of the pass; 50 points of a local method or of a
% CMA-ES generation; 100: a cycle), exit flag -1, the result the lowest
% cost made, the message saying why.
lb = -ones(1, 3);
ub = 2 * ones(1, 3);
full = watched(@bumpy, lb, ub, Inf);
phases = full.output.phases;
starts = cumsum([0, phases.funcCount]);
names = {'lead', 'search', 'cmaes', 'sweep', 'bobyqa', 'sbplx'};
for i = 1:numel(names)
  at = find(strcmp({phases.method}, names{i}), 1);
  k = starts(at) + min(20, phases(at).funcCount - 1);
  [result, costs, calls] = watched(@bumpy, lb, ub, k);
  what = sprintf('a stop at %d in the %s phase', k, names{i});
  last = calls(end - 1);
  assert(result.exitflag == -1 && strcmp(last.values.phase, names{i}), '%s: exit flag %d in phase %s', ...
    what, result.exitflag, last.values.phase);
  assert(result.output.funcCount >= k && result.output.funcCount <= k + 101 && ...
    numel(costs) == result.output.funcCount, '%s: ended after %d evaluations', what, ...
    result.output.funcCount);
  assert(result.fval == min(costs) && isequal(result.x, calls(end).x), '%s: the result is not the best', ...
    what);
  assert(strncmp(result.output.message, 'An output function asked to stop, in the ', 41), ...
    '%s: the message is "%s"', what, result.output.message);
  assert(sum([result.output.phases.funcCount]) == result.output.funcCount, ...
    '%s: output.phases counts %d evaluations', what, sum([result.output.phases.funcCount]));
end
end

function scheme_display()
% A header, a line when a phase begins, the first ten, then at most two a
% second, and the last with the call's count and best.
[text, x, fval, exitflag, output] = run_captured(@bumpy, -ones(1, 3), 2 * ones(1, 3), ...
  'Display', 'iter', 'HybridFcn', []);
rows = strsplit(text, "\n");
rows(end) = [];
header = sprintf('%-8s %12s %16s %11s', 'phase', 'f-count', 'best f(x)', 'step');
assert(strcmp(rows{1}, header), 'the output does not begin with the header:\n%s', text);
assert(strncmp(rows{end}, 'tarvomin: ', 10), 'no final line:\n%s', text);
lines = regexp(rows(2:end - 1), '^(\w+) +(\d+) +(\S+) +(\S+)$', 'tokens', 'once');
assert(all(cellfun(@numel, lines) == 4), 'a line that is no phase line:\n%s', text);
lines = reshape([lines{:}], 4, [])';
shown = unique(lines(:, 1))';
assert(isempty(setxor(shown, unique({output.phases.method}))), 'phases shown: %s', strjoin(shown, ', '));
counts = str2double(lines(:, 2));
assert(all(diff(counts) >= 0) && counts(end) == output.funcCount && ...
  strcmp(lines{end, 3}, strtrim(sprintf('%16.8g', fval))), 'the last line shows %s', strjoin(lines(end, :)));
assert(numel(counts) <= 10 + numel(output.phases) + 1 + 2 * ceil(output_seconds(output)), ...
  '%d lines for %d phases', numel(counts), numel(output.phases));
end

function s = output_seconds(~)
% The run above takes a few seconds at most on a quiet machine; the bound
% on the lines allows for a slow one.
s = 30;
end

function scheme_unchanged()
% An output function, a plot function or Display iter changes no result
% of the scheme, on a vectorised fun too.
lb = -ones(1, 4);
ub = 2 * ones(1, 4);
base = {'MaxFunEvals', 6000};
[x, fval, exitflag, output] = tarvomin(@bumpy, lb, ub, base{:}, 'Display', 'off');
plain = {x, fval, exitflag, output};
watchers = {
  {'OutputFcn', @(x, values, state) false, 'Display', 'off'}
  {'PlotFcn', @(x, values, state) false, 'Display', 'off'}
  {'Display', 'iter'}
};
for i = 1:numel(watchers)
  evalc('[x, fval, exitflag, output] = tarvomin(@bumpy, lb, ub, base{:}, watchers{i}{:});');
  assert(isequal(plain, {x, fval, exitflag, output}), 'watcher %d changed the result', i);
end
rows = @(X) cellfun(@bumpy, num2cell(X, 2));
[x, fval, exitflag, output] = tarvomin(rows, lb, ub, base{:}, 'Display', 'off', 'UseVectorized', true);
vectorised = {x, fval, exitflag, output};
[x, fval, exitflag, output] = tarvomin(rows, lb, ub, base{:}, 'Display', 'off', 'UseVectorized', true, ...
  'OutputFcn', @(x, values, state) false);
assert(isequal(vectorised, {x, fval, exitflag, output}), 'an output function changed a vectorised call');
end

function stall_rule()
% Rows of {cost, options, most evaluations}: a 2-D quadratic solved by the
% lead stops within MaxStallEvaluations of it (exit flag 3, checkpointed
% as an end of its own), far below its budget; off by default; the
% tolerance is relative beyond |best| 1, so an offset of 1e9 does not keep
% the call going.
quadratic = @(x) sum((x - [0.3 -0.2]) .^ 2);
rows = {
  quadratic,               {'MaxStallEvaluations', 500},                              1500
  quadratic,               {'MaxStallEvaluations', 500, 'HybridFcn', 'none'},         1500
  @(x) quadratic(x) + 1e9, {'MaxStallEvaluations', 500, 'TolFun', 1e-6},              1500
  quadratic,               {'MaxStallEvaluations', 2000, 'HybridFcn', 'bobyqa'},      4000
  quadratic,               {'MaxStallEvaluations', 500, 'Starts', 2},                 3000
};
for i = 1:size(rows, 1)
  [cost, options, most] = rows{i, :};
  [x, fval, exitflag, output] = tarvomin(cost, [-1 -1], [1 1], 'Display', 'off', options{:});
  assert(exitflag == 3 && output.funcCount <= most && output.funcCount >= options{2}, ...
    'row %d: exit flag %d after %d evaluations', i, exitflag, output.funcCount);
  assert(strncmp(output.message, 'The best cost improved by no more than FunctionTolerance', 56), ...
    'row %d: the message is "%s"', i, output.message);
  assert(abs(fval - cost([0.3 -0.2])) <= 1e-6 * max(1, abs(fval)), 'row %d: cost %.17g', i, fval);
end
[~, ~, exitflag, output] = tarvomin(quadratic, [-1 -1], [1 1], 'Display', 'off');
assert(exitflag == 0 && output.funcCount == 20000, 'by default: exit flag %d after %d evaluations', ...
  exitflag, output.funcCount);
% A cost that keeps improving by more than the tolerance is not stopped.
[~, ~, exitflag, output] = tarvomin(quadratic, [-1 -1], [1 1], 'Display', 'off', 'MaxFunEvals', 3000, ...
  'MaxStallEvaluations', 2999, 'FunctionTolerance', 0);
assert(exitflag ~= 3 || output.funcCount >= 2999, 'FunctionTolerance 0: exit flag %d after %d', ...
  exitflag, output.funcCount);
end
