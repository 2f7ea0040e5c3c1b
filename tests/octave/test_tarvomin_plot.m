function test_tarvomin_plot()
% tarvomin's plot functions, drawn headless: octave-cli draws with gnuplot
% into invisible figures, saved as PNG files without Ghostscript.
tarvomin_test_setup();
warnings = warning();
restore = onCleanup(@() warning(warnings));
warning('off', 'Octave:gnuplot-graphics');
warning('off', 'print:nogs');
cases = {
  'tarvominplotbestf draws the best cost of each cycle, saved as a PNG file', @best_cost_picture
  'plot functions are called like output functions, in the current figure; any can stop', @with_output_functions
  'costs that are not all positive keep a linear axis', @linear_axis
  'across starts the line runs on: serial per cycle, parallel per start', @across_starts
};
if tarvomin_test_have_default()
  cases(end + 1, :) = {'the default scheme''s line runs through every phase; a plot function stops any', ...
    @through_the_scheme};
end
tarvomex_test_run('tarvomin plot', cases);
end

function through_the_scheme()
% The line has a point at every report of every phase, the call's count and
% best at each; a plot function's stop in a phase ends the call there.
[figure_handle, cleanup] = hidden_figure(); %#ok<ASGLU>
lb = -ones(1, 3);
ub = 2 * ones(1, 3);
tarvomin_test_take_calls();
[~, fval, ~, output] = tarvomin(@tarvomex_test_sphere, lb, ub, 'Display', 'off', 'MaxFunEvals', 5000, ...
  'PlotFcn', {@tarvominplotbestf, @tarvomin_test_record});
calls = tarvomin_test_take_calls();
values = [calls(strcmp({calls.state}, 'iter')).values];
[xs, ys] = best_line(figure_handle, 'the default scheme');
assert(isequal(xs, [values.funccount]) && isequal(ys, [values.fval]) && all(diff(xs) >= 0) && ...
  all(diff(ys) <= 0) && ys(end) == fval && max(diff([0, xs, output.funcCount])) <= 101, ...
  'the line is not the best cost at each report: x %s', mat2str(xs));
assert(all(ismember({'lead', 'search', 'cmaes', 'sweep', 'bobyqa', 'sbplx'}, {values.phase})), ...
  'the plot functions saw the phases %s', strjoin(unique({values.phase}), ', '));
for phase = {'cmaes', 'sweep', 'bobyqa'}
  stop = @(x, v, state) strcmp(state, 'iter') && strcmp(v.phase, phase{1});
  [~, ~, exitflag, output] = tarvomin(@tarvomex_test_sphere, lb, ub, 'Display', 'off', ...
    'MaxFunEvals', 5000, 'PlotFcn', stop);
  assert(exitflag == -1 && ~isempty(strfind(output.message, ['in the ' phase{1} ' phase'])), ...
    'a stop in %s: exit flag %d, "%s"', phase{1}, exitflag, output.message);
end
end

function [figure_handle, cleanup] = hidden_figure()
figure_handle = figure('visible', 'off');
cleanup = onCleanup(@() close(figure_handle));
end

function [xs, ys] = best_line(figure_handle, what)
best = findobj(figure_handle, 'Tag', 'tarvominplotbestf');
assert(numel(best) == 1, '%s: %d lines tagged tarvominplotbestf in the figure', what, numel(best));
xs = get(best, 'XData');
ys = get(best, 'YData');
assert(numel(xs) == numel(ys), '%s: %d x values, %d y values', what, numel(xs), numel(ys));
end

function best_cost_picture()
global tarvomin_test_calls
tarvomin_test_calls = {};
[figure_handle, cleanup] = hidden_figure(); %#ok<ASGLU>
lb = [-1 -2 -1];
ub = [2 1 3];
% A search before it leaves nothing on the new one's line.
tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, 'MaxFunEvals', 300, 'PlotFcn', @tarvominplotbestf);
got = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, 'MaxFunEvals', 1200, 'PlotFcn', @tarvominplotbestf, ...
  'OutputFcn', @tarvomin_test_record);
calls = tarvomin_test_take_calls();
[xs, ys] = best_line(figure_handle, 'the second search');
values = [calls(2:end - 1).values];
assert(numel(xs) == got.output.iterations && got.output.iterations == 12, ...
  '%d points for %d cycles', numel(xs), got.output.iterations);
assert(isequal(xs, [values.funccount]) && isequal(ys, [values.fval]), ...
  'the line is not the best cost after each cycle: x %s, y %s', mat2str(xs), mat2str(ys, 6));
assert(all(diff(xs) > 0) && all(diff(ys) <= 0) && ys(end) == got.fval, ...
  'x does not increase or y rises: x %s, y %s', mat2str(xs), mat2str(ys, 17));
assert(strcmp(get(gca(), 'YScale'), 'log'), 'positive costs, but the cost axis is %s', ...
  get(gca(), 'YScale'));
heading = get(get(gca(), 'Title'), 'String');
assert(~isempty(strfind(heading, sprintf('after %d evaluations', got.output.funcCount))), ...
  'the title is "%s"', heading);
picture = [tempname() '.png'];
remove = onCleanup(@() delete(picture));
if strcmp(graphics_toolkit(), 'gnuplot')
  print(figure_handle, picture, '-dpngcairo');
else
  print(figure_handle, picture, '-dpng', '-r72');
end
assert(exist(picture, 'file') == 2, 'no PNG file was written');
fid = fopen(picture, 'r');
signature = fread(fid, 8, 'uint8')';
fclose(fid);
assert(isequal(signature, [137 80 78 71 13 10 26 10]), '%s is not a PNG file', picture);
end

function stop = stop_after(values, state, cycle)
stop = strcmp(state, 'iter') && values.iteration == cycle;
end

function with_output_functions()
global tarvomin_test_calls
tarvomin_test_calls = {};
[figure_handle, cleanup] = hidden_figure(); %#ok<ASGLU>
lb = [-1 -2 -1];
ub = [2 1 3];
options = {'MaxFunEvals', 600, 'RefinementCycles', 10, 'Seed', 5};
plain = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, options{:});
% Rows of {what, options}: a plot function beside an output function, two
% plot functions in a cell, and the PlotFcns spelling.
rows = {
  'a plot and an output function', {'PlotFcn', @tarvominplotbestf, 'OutputFcn', @tarvomin_test_record}
  'plot functions in a cell', {'PlotFcn', {@tarvomin_test_record, @tarvominplotbestf}}
  'PlotFcns', {'PlotFcns', {@tarvominplotbestf, @tarvomin_test_record}}
};
for i = 1:size(rows, 1)
  [what, extra] = rows{i, :};
  got = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, options{:}, extra{:});
  calls = tarvomin_test_take_calls();
  assert(isequal(got, plain), '%s: the search changed', what);
  assert(gcf() == figure_handle, '%s: the current figure changed', what);
  assert(isequal({calls.state}, [{'init'}, repmat({'iter'}, 1, got.output.iterations), {'done'}]), ...
    '%s: states %s', what, strjoin({calls.state}, ' '));
  [xs, ys] = best_line(figure_handle, what);
  values = [calls(2:end - 1).values];
  assert(isequal(xs, [values.funccount]) && isequal(ys, [values.fval]), ...
    '%s: the plot and the recorder saw different values', what);
end
% Either kind of function can stop the search, at the same cycle.
stopped = cellfun(@(kind) tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, options{:}, kind, ...
  {@tarvominplotbestf, @(x, v, s) stop_after(v, s, 3)}), {'OutputFcn', 'PlotFcn'});
assert(isequal(stopped(1), stopped(2)) && stopped(2).exitflag == -1 && ...
  stopped(2).output.iterations == 3, 'a plot function stop gave exit flag %d after %d cycles', ...
  stopped(2).exitflag, stopped(2).output.iterations);
end

function linear_axis()
[figure_handle, cleanup] = hidden_figure(); %#ok<ASGLU>
lb = [-1 -2 -1];
ub = [2 1 3];
options = {'MaxFunEvals', 1000, 'PlotFcn', @tarvominplotbestf};
% The axis turns linear without a warning about the data of the log axis
% it had until then.
lastwarn('');
text = evalc('got = tarvomin_test_quiet_search(@(x) tarvomex_test_sphere(x) - 0.5005, lb, ub, options{:});');
[message, identifier] = lastwarn();
assert(isempty(message) && isempty(text), 'the plot warned [%s] "%s" and printed:\n%s', identifier, ...
  message, text);
[~, ys] = best_line(figure_handle, 'costs through zero');
assert(any(ys > 0) && any(ys <= 0) && ys(end) == got.fval, 'the costs %s do not cross zero', ...
  mat2str(ys, 6));
assert(strcmp(get(gca(), 'YScale'), 'linear'), 'costs through zero on a %s axis', get(gca(), 'YScale'));
end

function across_starts()
[figure_handle, cleanup] = hidden_figure(); %#ok<ASGLU>
lb = [-1 -2 -1];
ub = [2 1 3];
options = {'MaxFunEvals', 300, 'Starts', 4, 'Seed', 2, 'PlotFcn', @tarvominplotbestf};
serial = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, options{:});
[xs, ys] = best_line(figure_handle, 'serial starts');
assert(numel(xs) == serial.output.iterations && isequal(xs, 100 * (1:12)) && all(diff(ys) <= 0) && ...
  ys(end) == serial.fval, 'serial starts: x %s, y %s', mat2str(xs), mat2str(ys, 17));
parallel = tarvomin_test_quiet_search(@tarvomex_test_sphere, lb, ub, options{:}, 'UseParallel', true);
[xs, ys] = best_line(figure_handle, 'parallel starts');
starts = parallel.output.starts;
assert(isequal(parallel, serial) && isequal(xs, cumsum(starts(:, 3))') && ...
  isequal(ys, cummin(starts(:, 2))'), 'parallel starts: x %s, y %s; the starts %s', mat2str(xs), ...
  mat2str(ys, 17), mat2str(starts, 17));
end
