% EXAMPLE_SCALES  Variables of very different scales need resolutions to match.
%   The resolution of a variable is the width at which the search counts it
%   as settled. Once every variable has settled, the search starts again
%   from the whole box, keeping the best point so far: these restarts are
%   how it gets out of a poor basin. Resolutions are in the units of their
%   variables, so variables of very different scales need very different
%   resolutions.
%
%   The cost here has three variables measured in thousands, in units and
%   in thousandths: in those units it is the same rippled bowl (a shifted
%   Rastrigin function) on every variable; the scales reach it through a
%   closure. The example runs the same ten seeds three times:
%     1. each resolution a millionth of its variable's range (matching);
%     2. one resolution, 1e-6, for all three: the variable in thousands
%        takes far longer to settle than the others, restarts come late and
%        fewer seeds reach the target;
%     3. matching but coarse resolutions, a hundredth of each range: the
%        search restarts before the point is as precise as the target asks.
%
%   Run it with example_scales once this folder is on the path, or from
%   anywhere with run('.../examples/example_scales.m'). tarvomin must be on
%   the path: pkg load tarvomex, or addpath the folder that holds tarvomin.m.

if exist('tarvomin') ~= 2
  error('example:notFound', ['tarvomin is not on the path: pkg load tarvomex, or addpath the ' ...
    'folder that holds tarvomin.m']);
end

scale = [1000 1 0.001];
minimiser = [1.3 -0.7 2.1] .* scale;
% The same function of every variable once it is measured in its own unit.
rippled = @(z) 10 * numel(z) + sum(z .^ 2 - 10 * cos(2 * pi * z));
cost = @(x) rippled((x - minimiser) ./ scale);

lb = -5.12 * scale;
ub = 5.12 * scale;
range = ub - lb;
budget = 12000;
refinement_cycles = 30;
target = 1e-6;
seeds = 1:10;

settings = {
  'matching: 1e-6 of each range', 1e-6 * range
  'one for all: 1e-6',            1e-6 * ones(1, 3)
  'coarse: 1e-2 of each range',   1e-2 * range
};

fprintf('Three variables on [-5120, 5120], [-5.12, 5.12] and [-0.00512, 0.00512];\n');
fprintf('the global minimum is 0 at %s.\n', mat2str(minimiser, 6));
fprintf('%d seeds per setting, at most %d evaluations each, target %g.\n\n', numel(seeds), ...
  budget, target);
fprintf('  %-30s  %-30s  %-14s  %-11s  %s\n', 'resolution', 'values', 'target reached', ...
  'median cost', 'evaluations in all');

reached = zeros(size(settings, 1), 1);
median_cost = zeros(size(settings, 1), 1);
for k = 1:size(settings, 1)
  resolution = settings{k, 2};
  costs = zeros(numel(seeds), 1);
  evaluations = zeros(numel(seeds), 1);
  for i = 1:numel(seeds)
    % Resolution is the search's: the search alone shows what it does.
    [~, costs(i), ~, output] = tarvomin(cost, lb, ub, 'Resolution', resolution, ...
      'MaxFunctionEvaluations', budget, 'RefinementCycles', refinement_cycles, ...
      'ObjectiveLimit', target, 'Seed', seeds(i), 'Display', 'off', 'HybridFcn', 'none');
    evaluations(i) = output.funcCount;
  end
  reached(k) = sum(costs <= target);
  median_cost(k) = median(costs);
  fprintf('  %-30s  %-30s  %2d of %-8d  %-11.2g  %d\n', settings{k, 1}, ...
    sprintf('%-9.3g ', resolution), reached(k), numel(seeds), median_cost(k), sum(evaluations));
end

fprintf(['\nGive each variable the resolution it needs in its own units, for example the same\n' ...
  'small share of every range; see docs/choosing-settings.md.\n']);
