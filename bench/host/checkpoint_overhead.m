function ratios = checkpoint_overhead(repetitions, evaluations)
% What CheckpointFile costs: one tarvomin call of a cheap function handle
% with a checkpoint (the default interval of 10 seconds: written at the
% start and the end; and an interval of 0: written at every subdomain
% cycle) against the same call without one, timed in turn in a rotating
% order; the median of the per-repetition ratios is reported for each N
% and each interval, and returned (rows N, columns interval 10 and 0).
%   octave-cli --eval "addpath('build/rel/octave'); addpath('bench/host'); checkpoint_overhead"
if nargin < 1, repetitions = 21; end
if nargin < 2, evaluations = 10000; end
f = @(x) sum(x .^ 2);
dimensions = [2 10 100];
ratios = zeros(numel(dimensions), 2);
file = [tempname() '.mat'];
cleanup = onCleanup(@() delete_if_there(file));
for k = 1:numel(dimensions)
  n = dimensions(k);
  lb = -5 * ones(1, n);
  ub = 5 * ones(1, n);
  plain = @(seed) tarvomin(f, lb, ub, 'Display', 'off', 'MaxFunctionEvaluations', evaluations, ...
    'Seed', seed);
  kept = @(seed, interval) fresh_call(file, @() tarvomin(f, lb, ub, 'Display', 'off', ...
    'MaxFunctionEvaluations', evaluations, 'Seed', seed, 'CheckpointFile', file, ...
    'CheckpointInterval', interval));
  plain(1);
  kept(1, 10);
  kept(1, 0);
  times = rotating_times({@(rep) kept(rep, 10), @(rep) kept(rep, 0), @(rep) plain(rep)}, ...
    repetitions);
  ratios(k, :) = [median(times(:, 1) ./ times(:, 3)), median(times(:, 2) ./ times(:, 3))];
  printf(['N = %3d: %.1f ms without a checkpoint; with one, interval 10 s: ratio %.3f; ' ...
          'interval 0 (%d checkpoints): ratio %.3f, %.2f ms a checkpoint\n'], n, ...
         median(times(:, 3)) * 1e3, ratios(k, 1), evaluations / 100, ratios(k, 2), ...
         (median(times(:, 2)) - median(times(:, 3))) / (evaluations / 100) * 1e3);
end
end

function fresh_call(file, search)
% Each timed call starts without a checkpoint, as a new search does.
delete_if_there(file);
search();
end

function delete_if_there(file)
if exist(file, 'file') == 2
  delete(file);
end
end
