% TARVOMEX_DEMO  Minimise a shifted Rastrigin function with tarvomin and compare
%   the result with the known minimum.
%   Run it from anywhere: tarvomex_demo once this folder is on the path, or
%   run('.../examples/tarvomex_demo.m'). tarvomin must be on the path
%   (pkg load tarvomex, or addpath the folder that holds tarvomin.m); if it
%   is not, the demo looks for it in build/octave and build/ of the project.

if exist('tarvomin') ~= 2
  root = fileparts(fileparts(mfilename('fullpath')));
  for candidate = {fullfile(root, 'build', 'octave'), fullfile(root, 'build')}
    if exist(fullfile(candidate{1}, 'tarvomin.m'), 'file')
      addpath(candidate{1});
      break;
    end
  end
end
if exist('tarvomin') ~= 2
  error('tarvomex_demo:notFound', ['tarvomin not found: build it (cmake, or build_tarvomex in ' ...
    'the project root) and add its folder with addpath, or pkg load tarvomex.']);
end

% The Rastrigin function has a regular grid of local minima, about 10^5 of
% them in this box; its one global minimum, 0, is moved off the grid's
% centre to minimiser. The closure carries minimiser into the cost.
n = 5;
minimiser = [1.3 -0.7 2.1 0.4 -2.6];
rastrigin = @(x) 10 * n + sum((x - minimiser) .^ 2 - 10 * cos(2 * pi * (x - minimiser)));

lb = -5.12 * ones(1, n);
ub = 5.12 * ones(1, n);
budget = 60000;
fprintf('Minimising a %d-variable Rastrigin function over [-5.12, 5.12]^%d\n', n, n);
fprintf('with at most %d evaluations, stopping at a cost of 1e-6.\n\n', budget);
tic();
[x, fval, exitflag, output] = tarvomin(rastrigin, lb, ub, 'MaxFunctionEvaluations', budget, ...
  'RefinementCycles', 100, 'Resolution', 1e-6, 'ObjectiveLimit', 1e-6, 'Seed', 1, ...
  'Display', 'iter');
seconds = toc();

fprintf('\ncost         %.6g (exit flag %d)\n', fval, exitflag);
fprintf('point        %s\n', sprintf('%10.6f ', x));
fprintf('evaluations  %d in %d subdomain cycles (%.2f s)\n', output.funcCount, ...
  output.iterations, seconds);
fprintf('known best   %s (cost 0)\n', sprintf('%10.6f ', minimiser));
fprintf('distance     %.3g\n', norm(x - minimiser));
