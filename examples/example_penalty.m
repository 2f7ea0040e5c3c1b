% EXAMPLE_PENALTY  A constrained problem solved as a penalised cost.
%   tarvomin keeps every point inside the box of bounds by itself; any other
%   constraint goes into the cost as a penalty: the cost plus a weight times
%   the amount by which the point breaks the constraints. The problem:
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
%   The weight and the form of the penalty reach the cost through an
%   anonymous function, made anew for each run.
%
%   Run it with example_penalty once this folder is on the path, or from
%   anywhere with run('.../examples/example_penalty.m'). tarvomin must be on
%   the path: pkg load tarvomex, or addpath the folder that holds tarvomin.m.

if exist('tarvomin') ~= 2
  error('example:notFound', ['tarvomin is not on the path: pkg load tarvomex, or addpath the ' ...
    'folder that holds tarvomin.m']);
end

cost = @(x) (x(1) - 2) ^ 2 + (x(2) - 1) ^ 2;
violation = @(x) max(0, [x(1) ^ 2 - x(2); x(1) + x(2) - 2]);
penalties = struct('linear', @(v) sum(v), 'squared', @(v) sum(v .^ 2));

lb = [-3 -3];
ub = [3 3];
options = {'MaxFunctionEvaluations', 6000, 'RefinementCycles', 50, 'Resolution', 1e-7, ...
  'Seed', 1, 'Display', 'off'};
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
  penalty = penalties.(runs{k, 1});
  weight = runs{k, 2};
  % The closure keeps the penalty and the weight of this run.
  penalised = @(x) cost(x) + weight * penalty(violation(x));
  points(k, :) = tarvomin(penalised, lb, ub, options{:});
  violations(k) = sum(violation(points(k, :)));
  fprintf('  %-8s %8g   (%9.6f, %9.6f)  %10.6f  %10.2g\n', runs{k, 1}, weight, points(k, :), ...
    cost(points(k, :)), violations(k));
end

fprintf(['\nA linear penalty with a weight above 2/3 lands on the solution; a squared one\n' ...
  'stays outside by about 0.67 / weight. An equality constraint h(x) = 0 works the\n' ...
  'same way, with abs(h(x)) as its violation.\n']);
