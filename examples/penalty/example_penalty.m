% EXAMPLE_PENALTY  A constrained problem solved as a penalised cost.
%   tarvomex keeps every point inside the box of bounds by itself; any other
%   constraint goes into objective1 as a penalty: the cost plus a weight
%   times the amount by which the point breaks the constraints. The problem
%   (see objective1.m in this folder):
%     minimise (x1 - 2)^2 + (x2 - 1)^2  subject to  x1^2 <= x2,  x1 + x2 <= 2,
%   solved at (1, 1) with cost 1; without the constraints the minimum would
%   be (2, 1).
%
%   1. A linear penalty (weight times the summed violation) gives the exact
%      solution once the weight is large enough, here above 2/3. Its kink at
%      the boundary does not matter: the search never uses derivatives.
%      Below that weight the penalised minimum lies outside the constraints.
%   2. A squared penalty leaves the point slightly outside for any weight;
%      the violation only shrinks in proportion to 1/weight.
%
%   Run it from this folder (cd examples/penalty; example_penalty) or from
%   anywhere with run('.../examples/penalty/example_penalty.m'). tarvomex
%   must be on the path: pkg load tarvomex, or addpath the folder that holds
%   the MEX file.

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

% objective1 receives nothing but the point; the penalty's form and weight
% reach it through this global variable.
global tarvomex_example_penalty

lower = [-3 -3];
upper = [3 3];
resolution = [1e-7 1e-7];
refinement_cycles = 50;
subdomain_cycles = 60;
seed = 1;
target = -Inf;
runs = {
  'linear', 0
  'linear', 0.1
  'linear', 0.5
  'linear', 1
  'linear', 10
  'linear', 100
  'squared', 10
  'squared', 1000
  'squared', 1e5
};

fprintf('minimise (x1 - 2)^2 + (x2 - 1)^2  subject to  x1^2 <= x2,  x1 + x2 <= 2\n');
fprintf('over [-3, 3]^2; the solution is (1, 1) with cost 1. Below, cost is the cost of the\n');
fprintf('point found without the penalty, and violation the amount it breaks the constraints.\n\n');
fprintf('  %-8s %8s   %-22s  %10s  %10s\n', 'penalty', 'weight', 'point', 'cost', 'violation');
points = zeros(size(runs, 1), 2);
violations = zeros(size(runs, 1), 1);
for k = 1:size(runs, 1)
  tarvomex_example_penalty = struct('form', runs{k, 1}, 'weight', runs{k, 2});
  [~, point] = tarvomex(lower, upper, resolution, refinement_cycles, subdomain_cycles, seed, ...
    target);
  points(k, :) = point;
  violations(k) = sum(max(0, [point(1) ^ 2 - point(2); point(1) + point(2) - 2]));
  fprintf('  %-8s %8g   (%9.6f, %9.6f)  %10.6f  %10.2g\n', runs{k, 1}, runs{k, 2}, point, ...
    (point(1) - 2) ^ 2 + (point(2) - 1) ^ 2, violations(k));
end

fprintf(['\nA linear penalty with a weight above 2/3 lands on the solution; a squared one\n' ...
  'stays outside by about 0.67 / weight. An equality constraint h(x) = 0 works the\n' ...
  'same way, with abs(h(x)) as its violation.\n']);
