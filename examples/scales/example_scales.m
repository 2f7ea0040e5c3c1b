% EXAMPLE_SCALES  Variables of very different scales need resolutions to match.
%   The resolution of a variable is the width at which tarvomex counts it
%   as settled. Once every variable has settled, the search starts again
%   from the whole box, keeping the best point so far: these restarts are
%   how it gets out of a poor basin. Resolutions are in the units of their
%   variables, so variables of very different scales need very different
%   resolutions.
%
%   objective1 here has three variables measured in thousands, in units and
%   in thousandths. The example runs the same ten seeds three times:
%     1. each resolution a millionth of its variable's range (matching);
%     2. one resolution, 1e-6, for all three: the variable in thousands
%        takes far longer to settle than the others, restarts come late and
%        fewer seeds reach the target;
%     3. matching but coarse resolutions, a hundredth of each range: the
%        search restarts before the point is as precise as the target asks.
%
%   Run it from this folder (cd examples/scales; example_scales) or from
%   anywhere with run('.../examples/scales/example_scales.m'). tarvomex
%   must be on the path: pkg load tarvomex, or addpath the folder that
%   holds the MEX file.

here = fileparts(mfilename('fullpath'));
if isempty(here)
  here = pwd();
end
% tarvomex always calls the function named objective1: it must be the one
% in this folder. clear makes Octave look it up again after a change of
% folder.
clear('objective1');
if ~strcmp(which('objective1'), fullfile(here, 'objective1.m'))
  error('example:objective1', 'objective1 is "%s", not %s: run this example from its folder', ...
    which('objective1'), fullfile(here, 'objective1.m'));
end
if exist('tarvomex') ~= 3
  error('example:noMex', ['tarvomex is not on the path: pkg load tarvomex, or addpath the ' ...
    'folder that holds tarvomex.%s'], mexext());
end

scale = [1000 1 0.001];
lower = -5.12 * scale;
upper = 5.12 * scale;
range = upper - lower;
minimiser = objective1()';
refinement_cycles = 30;
subdomain_cycles = 200;
target = 1e-6;
seeds = 1:10;

settings = {
  'matching: 1e-6 of each range', 1e-6 * range
  'one for all: 1e-6',            1e-6 * ones(1, 3)
  'coarse: 1e-2 of each range',   1e-2 * range
};

fprintf('Three variables on [-5120, 5120], [-5.12, 5.12] and [-0.00512, 0.00512];\n');
fprintf('the global minimum is 0 at %s.\n', mat2str(minimiser, 6));
fprintf('%d seeds per setting, at most 2 x %d x %d = %d evaluations each, target %g.\n\n', ...
  numel(seeds), refinement_cycles, subdomain_cycles, 2 * refinement_cycles * subdomain_cycles, ...
  target);
fprintf('  %-30s  %-30s  %-14s  %-11s  %s\n', 'resolution', 'values', 'target reached', ...
  'median cost', 'evaluations in all');

reached = zeros(size(settings, 1), 1);
median_cost = zeros(size(settings, 1), 1);
for k = 1:size(settings, 1)
  resolution = settings{k, 2};
  costs = zeros(numel(seeds), 1);
  points = zeros(numel(seeds), 3);
  evaluations = zeros(numel(seeds), 1);
  for i = 1:numel(seeds)
    [costs(i), points(i, :), evaluations(i)] = tarvomex(lower, upper, resolution, ...
      refinement_cycles, subdomain_cycles, seeds(i), target);
  end
  reached(k) = sum(costs <= target);
  median_cost(k) = median(costs);
  fprintf('  %-30s  %-30s  %2d of %-8d  %-11.2g  %d\n', settings{k, 1}, ...
    sprintf('%-9.3g ', resolution), reached(k), numel(seeds), median_cost(k), sum(evaluations));
end

fprintf(['\nGive each variable the resolution it needs in its own units, for example the same\n' ...
  'small share of every range; see docs/choosing-settings.md.\n']);
