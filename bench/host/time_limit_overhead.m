function ratios = time_limit_overhead(repetitions, evaluations)
% What checking MaxTime after every evaluation costs: one tarvomin call of a
% cheap function handle with MaxTime set far beyond the call's length (the
% clock is read after every evaluation) against the same call without it
% (no clock read), timed in turn in a rotating order; the median of the
% per-repetition ratios is reported for each N, and returned.
%   octave-cli --eval "addpath('build/rel/octave'); addpath('bench/host'); time_limit_overhead"
if nargin < 1, repetitions = 41; end
if nargin < 2, evaluations = 10000; end
f = @(x) sum(x .^ 2);
dimensions = [2 10];
ratios = zeros(size(dimensions));
for k = 1:numel(dimensions)
  n = dimensions(k);
  lb = -5 * ones(1, n);
  ub = 5 * ones(1, n);
  search = @(max_time, seed) tarvomin(f, lb, ub, 'Display', 'off', ...
    'MaxFunctionEvaluations', evaluations, 'Seed', seed, 'MaxTime', max_time, 'HybridFcn', 'none');
  search(Inf, 1);
  search(1e6, 1);
  times = rotating_times({@(rep) search(1e6, rep), @(rep) search(Inf, rep)}, repetitions);
  ratios(k) = median(times(:, 1) ./ times(:, 2));
  printf(['N = %2d: %.3f us per evaluation with the clock read, %.3f without; ' ...
          'median ratio %.4f over %d repetitions\n'], n, ...
         median(times(:, 1)) / evaluations * 1e6, median(times(:, 2)) / evaluations * 1e6, ...
         ratios(k), repetitions);
end
end
