% EXAMPLE_LANDSCAPE  Picture where tarvomex looked on a 2-D cost landscape.
%   This is the example of the fixed seven-input tarvomex call, which always
%   takes its cost from a function named objective1 (objective1.m in this
%   folder); the other examples pass a function handle to tarvomin.
%
%   Runs one search on the two-variable surface of landscape_cost.m (a
%   shallow rippled bowl with three wells, the deepest of them the
%   narrowest), records every point objective1 is called at, and draws the
%   landscape as contours with those points and the best point on top. The
%   picture is saved as landscape.png:
%     - into output_folder, when a variable of that name is set before the
%       example runs (output_folder = 'docs/images' in the tarvomex source
%       tree remakes the picture of docs/using.md);
%     - otherwise into your current folder, or the temporary folder when it
%       is not writable. Started with run(...), the example runs in its own
%       folder (run changes into it and back afterwards, and your folder is
%       out of the example's sight): the picture then goes to the temporary
%       folder, never among the example's files.
%   The last line printed says where the picture went. It runs headless:
%   octave-cli draws with gnuplot.
%
%   Start it from the folder where you want the picture, with this folder
%   on the path (addpath('.../examples/landscape'); example_landscape), or
%   from this folder (cd examples/landscape; example_landscape), or with
%   run('.../examples/landscape/example_landscape.m'): every way finds the
%   objective1 of this folder, unless another one comes first (the example
%   says so). tarvomex must be on the path: pkg load tarvomex, or addpath
%   the folder that holds the MEX file.

here = fileparts(mfilename('fullpath'));
if isempty(here)
  here = pwd();
end
stack = dbstack();
started_by_run = numel(stack) >= 2 && strcmp(stack(2).name, 'run');
% tarvomex always calls the function named objective1: it must be the one
% in this folder. clear makes Octave look it up again after a change of
% folder.
clear('objective1');
if ~strcmp(which('objective1'), fullfile(here, 'objective1.m'))
  error('example:objective1', ['objective1 is "%s", not %s: start this example from its ' ...
    'folder, or put the folder on the path ahead of the other objective1'], ...
    which('objective1'), fullfile(here, 'objective1.m'));
end
if exist('tarvomex') ~= 3
  error('example:noMex', ['tarvomex is not on the path: pkg load tarvomex, or addpath the ' ...
    'folder that holds tarvomex.%s'], mexext());
end

% objective1 receives nothing but the point, so what it shares with this
% script goes through a global variable: it appends every point it is
% called at.
global tarvomex_example_landscape
tarvomex_example_landscape = zeros(2, 0);

lower = [-5 -5];
upper = [5 5];
resolution = [1e-4 1e-4];
refinement_cycles = 25;
subdomain_cycles = 16;
seed = 3;
target = -Inf;
[cost, point, evaluations] = tarvomex(lower, upper, resolution, refinement_cycles, ...
  subdomain_cycles, seed, target);
visited = tarvomex_example_landscape;
fprintf('%d calls of objective1; best cost %.6f at (%.6f, %.6f)\n', evaluations, cost, point);

if ~exist('output_folder', 'var')
  % The caller's folder; under run the current folder is this one instead.
  output_folder = pwd();
  [~, attributes] = fileattrib(output_folder);
  if started_by_run || ~attributes.UserWrite
    output_folder = tempdir();
  end
end
picture = fullfile(output_folder, 'landscape.png');

is_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if is_octave
  % gnuplot, the toolkit of octave-cli, warns that it is not Octave's first
  % choice, and print warns when Ghostscript is missing, which the PNG
  % written below does not need.
  warnings = warning();
  warning('off', 'Octave:gnuplot-graphics');
  warning('off', 'print:nogs');
end
% The picture's size: 9 x 8 inches on paper, 648 x 576 pixels in the PNG.
figure_handle = figure('visible', 'off', 'paperunits', 'inches', 'paperposition', [0 0 9 8]);
[grid_x, grid_y] = meshgrid(linspace(lower(1), upper(1), 301), linspace(lower(2), upper(2), 301));
contour(grid_x, grid_y, landscape_cost(grid_x, grid_y), 24);
hold on;
plot(visited(1, :), visited(2, :), '.', 'color', [0.15 0.15 0.15], 'markersize', 4);
plot(point(1), point(2), 'p', 'markersize', 12, 'markeredgecolor', [0 0 0], ...
  'markerfacecolor', [1 0.25 0.1]);
hold off;
axis square;
axis([lower(1) upper(1) lower(2) upper(2)]);
colorbar();
xlabel('x_1');
ylabel('x_2');
title(sprintf('%d calls of objective1 (dots) and the best point (red)', evaluations));
if is_octave && strcmp(graphics_toolkit(), 'gnuplot')
  % gnuplot's cairo terminal writes the PNG itself, at 72 pixels per inch.
  print(figure_handle, picture, '-dpngcairo');
else
  print(figure_handle, picture, '-dpng', '-r72');
end
close(figure_handle);
if is_octave
  warning(warnings);
end
fprintf('Saved %s\n', picture);
