% EXAMPLE_VECTORIZED  A model fit with many starts and a vectorised cost.
%   Fits a damped oscillation  y = a * exp(-b * t) .* sin(w * t + p)  to 60
%   noisy samples: a least-squares cost with many local minima in w, where
%   many starts pay. Evaluating one parameter set costs a few microseconds,
%   about what Octave takes to call fun at all, so most of a search's time
%   is the calls. Written for a matrix of parameter sets, one per row, the
%   same cost evaluates a whole batch in one call: with UseVectorized and
%   Starts 16 each call carries the 32 points of a step, two for each start.
%
%   The example times the same fit with the cost of one point per call and
%   with the vectorised cost, and shows that the results are identical, bit
%   for bit: the vectorised cost computes each row with the same arithmetic.
%
%   Run it with example_vectorized once this folder is on the path, or from
%   anywhere with run('.../examples/example_vectorized.m'). tarvomin must be
%   on the path: pkg load tarvomex, or addpath the folder that holds
%   tarvomin.m.

if exist('tarvomin') ~= 2
  error('example:notFound', ['tarvomin is not on the path: pkg load tarvomex, or addpath the ' ...
    'folder that holds tarvomin.m']);
end

% The data: the true parameters, and noise from a fixed stream.
truth = [2.0 0.3 4.5 0.8];
t = linspace(0, 6, 60);
noise = 0.05 * sin(37 * t + 1) .* cos(11 * t);  % a fixed, reproducible disturbance
y = truth(1) * exp(-truth(2) * t) .* sin(truth(3) * t + truth(4)) + noise;

% One parameter set per row of P (M-by-4), one cost per row: the residuals
% of every row at every sample are an M-by-60 matrix.
model = @(P) P(:, 1) .* exp(-P(:, 2) .* t) .* sin(P(:, 3) .* t + P(:, 4));
vectorised = @(P) sum((model(P) - y) .^ 2, 2);
% The same cost for one point: tarvomin hands it x of lb's shape.
one_point = @(x) vectorised(x(:)');

lb = [0.1 0 0.5 -pi];
ub = [5 2 10 pi];
% The starts of the search alone: the default scheme's later phases call
% fun one point at a time.
options = {'Starts', 16, 'MaxFunEvals', 4000, 'Display', 'off', 'HybridFcn', 'none'};

tic();
[x1, f1, ~, out1] = tarvomin(one_point, lb, ub, options{:});
seconds_one = toc();
tic();
[x2, f2, ~, out2] = tarvomin(vectorised, lb, ub, options{:}, 'UseVectorized', true);
seconds_vectorised = toc();

fprintf('Fit of %d samples, %d starts of %d evaluations each (%d in all).\n', numel(t), ...
  size(out1.starts, 1), out1.starts(1, 3), out1.funcCount);
fprintf('  true parameters:    %s\n', mat2str(truth, 4));
fprintf('  fitted parameters:  %s, cost %.6g (seed %d)\n', mat2str(x2, 4), f2, out2.seed);
fprintf('  one point per call: %.2f s\n', seconds_one);
fprintf('  UseVectorized:      %.2f s (%.1f times faster)\n', seconds_vectorised, ...
  seconds_one / seconds_vectorised);
identical = isequal(x1, x2) && isequal(f1, f2) && isequal(out1.starts, out2.starts);
fprintf('  the same result, bit for bit: %s\n', mat2str(identical));
