function [costs, evaluations, output, picture] = example_progress(output_folder)
% EXAMPLE_PROGRESS  Follow a search cycle by cycle and plot its progress.
%   [costs, evaluations, output, picture] = example_progress(output_folder)
%   minimises a 4-variable Rastrigin function with Display 'iter', which
%   prints a line per subdomain cycle while the search runs, and with an
%   output function that records the best cost and the box width after each
%   subdomain cycle. It then plots both against the evaluations made and
%   saves the plot as progress.png in output_folder (default: tempdir), with
%   no window: octave-cli draws with gnuplot.
%
%   costs and evaluations hold one value per subdomain cycle: the best cost
%   so far and the evaluations made by the end of the cycle. output is
%   tarvomin's fourth result, picture the path of the PNG file.
%
%   The best cost falls in steps and never rises. The box width falls as the
%   search narrows around its best point and jumps back to 1 where, every
%   variable being settled, the search starts again from the whole box.
%
%   Run it with example_progress once this folder is on the path. tarvomin
%   must be on the path: pkg load tarvomex, or addpath the folder that holds
%   tarvomin.m.

if nargin < 1
  output_folder = tempdir();
end

centre = [0.5 -1.5 2.5 1];
cost = @(x) 10 * numel(x) + sum((x - centre) .^ 2 - 10 * cos(2 * pi * (x - centre)));

costs = [];
evaluations = [];
widths = [];
% The search alone (HybridFcn 'none'), whose subdomain cycles the display
% and the output function follow; the default scheme's later phases run
% without them.
[x, fval, exitflag, output] = tarvomin(cost, -5.12 * ones(1, 4), 5.12 * ones(1, 4), ...
  'MaxFunctionEvaluations', 20000, 'RefinementCycles', 50, 'Resolution', 1e-4, 'Seed', 1, ...
  'Display', 'iter', 'OutputFcn', @record, 'HybridFcn', 'none');
fprintf('Best point %s, cost %.3g, exit flag %d, %d subdomain cycles recorded.\n', ...
  mat2str(x, 5), fval, exitflag, numel(costs));

picture = fullfile(output_folder, 'progress.png');
draw(picture, costs, evaluations, widths);
fprintf('Saved %s\n', picture);

  % Called before the search ('init'), after each subdomain cycle ('iter')
  % and at the end ('done'); only the cycles are recorded.
  function stop = record(~, values, state)
    if strcmp(state, 'iter')
      costs(end + 1) = values.fval;
      evaluations(end + 1) = values.funccount;
      widths(end + 1) = values.boxwidth;
    end
    stop = false;
  end
end

function draw(picture, costs, evaluations, widths)
is_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if is_octave
  % gnuplot, the toolkit of octave-cli, warns that it is not Octave's first
  % choice, and print warns when Ghostscript is missing, which the PNG
  % written below does not need.
  warnings = warning();
  restore = onCleanup(@() warning(warnings));
  warning('off', 'Octave:gnuplot-graphics');
  warning('off', 'print:nogs');
end
% 8 x 6 inches on paper, 576 x 432 pixels in the PNG.
figure_handle = figure('visible', 'off', 'paperunits', 'inches', 'paperposition', [0 0 8 6]);
subplot(2, 1, 1);
semilogy(evaluations, costs, '.-');
% A label every second power of ten keeps the axis readable.
decades = floor(log10(min(costs))):ceil(log10(max(costs)));
set(gca(), 'ytick', 10 .^ decades(1:2:end));
grid on;
ylabel('best cost so far');
title(sprintf('Best cost and box width after each of %d subdomain cycles', numel(costs)));
subplot(2, 1, 2);
semilogy(evaluations, widths, '.-');
grid on;
xlabel('evaluations');
ylabel('box width (share of the range)');
if is_octave && strcmp(graphics_toolkit(), 'gnuplot')
  % gnuplot's cairo terminal writes the PNG itself, at 72 pixels per inch.
  print(figure_handle, picture, '-dpngcairo');
else
  print(figure_handle, picture, '-dpng', '-r72');
end
close(figure_handle);
end
