% DEMO  Minimise a shifted Rastrigin function with tarvomex and report the result.
%   Run it from this folder (cd examples; demo) or from anywhere with
%   run('examples/demo.m'). tarvomex.mex must be on the path; if it is not,
%   the demo looks for it in build/octave and build/ of the project.

demo_folder = fileparts(mfilename('fullpath'));
if isempty(demo_folder)
  demo_folder = pwd();
end

% tarvomex always calls the function named objective1: it must be the one
% beside this demo, found through the current folder (both ways of starting
% the demo run it from here) and not another one on the path. The folder is
% not added to the path since this demo.m would then shadow Octave's demo.
% Octave keeps the objective1 of a folder it was in before until cleared.
clear('objective1');
if ~strcmp(which('objective1'), fullfile(demo_folder, 'objective1.m'))
  error('demo:objective1', 'objective1 resolves to %s, not the demo''s %s', ...
    which('objective1'), fullfile(demo_folder, 'objective1.m'));
end

if exist('tarvomex') ~= 3
  root = fileparts(demo_folder);
  for candidate = {fullfile(root, 'build', 'octave'), fullfile(root, 'build')}
    if exist(fullfile(candidate{1}, ['tarvomex.' mexext()]), 'file')
      addpath(candidate{1});
      break;
    end
  end
end
if exist('tarvomex') ~= 3
  error('demo:noMex', ['tarvomex.mex not found: build it (cmake, or build_tarvomex in the ' ...
    'project root) and add its folder with addpath.']);
end

n = 5;
lower = -5.12 * ones(1, n);
upper = 5.12 * ones(1, n);
resolution = 1e-6 * ones(1, n);
refinement_cycles = 100;
subdomain_cycles = 300;
seed = 1;
target = 1e-6;

fprintf('Minimising a %d-dimensional Rastrigin function over [-5.12, 5.12]^%d\n', n, n);
fprintf('with at most 2 x %d x %d = %d evaluations.\n\n', refinement_cycles, subdomain_cycles, ...
  2 * refinement_cycles * subdomain_cycles);
tic();
[cost, point, evaluations] = tarvomex(lower, upper, resolution, refinement_cycles, ...
  subdomain_cycles, seed, target);
seconds = toc();

minimiser = objective1();
fprintf('cost         %.6g\n', cost);
fprintf('point        %s\n', sprintf('%10.6f ', point));
fprintf('evaluations  %d (%.2f s)\n', evaluations, seconds);
fprintf('known best   %s (cost 0)\n', sprintf('%10.6f ', minimiser(1:n)));
fprintf('distance     %.3g\n', norm(point(:) - minimiser(1:n)));
