function vectorized_scheme(out_file, repetitions)
% tarvomin's default scheme with N = 10 and 20000 evaluations on the cheap
% cost @(X) sum((X - c) .^ 2, 2), with UseVectorized and without it (one
% point a call): how many calls of the cost each makes per evaluation, and
% the time per evaluation of the vectorised call over that of the other.
% The calls are counted in a call of their own, untimed, so that the count
% adds nothing to the times; seed 1 makes every call the same. The two are
% timed in turn in a rotating order, in one process; the ratio is the median
% of the per-repetition ratios. Saved to out_file as the struct
% vectorized_scheme.
if nargin < 2, repetitions = 21; end
n = 10;
budget = 20000;
c = linspace(-1, 1, n);
cost = @(X) sum((X - c) .^ 2, 2);
lb = -5 * ones(1, n);
ub = 5 * ones(1, n);
call = @(fun, vectorized) tarvomin(fun, lb, ub, 'MaxFunctionEvaluations', budget, ...
                                   'Display', 'off', 'UseVectorized', vectorized);
counting = @(X) count_calls(cost, X);
[x_vec, f_vec, ~, out_vec] = call(counting, true);
[calls_vec, rows_vec] = count_calls();
[x_one, f_one, ~, out_one] = call(counting, false);
[calls_one, rows_one] = count_calls();
% 'UseVectorized', false is the default: the second run is the call without it.
runs = {@(rep) call(cost, true), @(rep) call(cost, false)};
times = rotating_times(runs, repetitions);
per_eval = times ./ [out_vec.funcCount, out_one.funcCount];
phases = '';
if isfield(out_vec, 'hybrid'), phases = out_vec.hybrid.method; end
vectorized_scheme = struct('n', n, 'budget', budget, 'repetitions', repetitions, ...
  'evaluations_vectorized', out_vec.funcCount, 'evaluations_one', out_one.funcCount, ...
  'calls_vectorized', calls_vec, 'rows_vectorized', rows_vec, ...
  'calls_one', calls_one, 'rows_one', rows_one, ...
  'seconds_vectorized', median(times(:, 1)), 'seconds_one', median(times(:, 2)), ...
  'ratio', median(per_eval(:, 1) ./ per_eval(:, 2)), ...
  'identical', isequal(x_vec, x_one) && isequal(f_vec, f_one), 'phases', phases);
v = vectorized_scheme;
printf(['UseVectorized: %d calls for %d evaluations (%.4f calls per evaluation, %.1f rows a call), ', ...
        '%.3f s; one point a call: %d calls for %d evaluations, %.3f s; time per evaluation ', ...
        'vectorised / one point a call %.3f; same x and fval: %d\n'], v.calls_vectorized, ...
       v.evaluations_vectorized, v.calls_vectorized / v.evaluations_vectorized, ...
       v.rows_vectorized / v.calls_vectorized, v.seconds_vectorized, v.calls_one, ...
       v.evaluations_one, v.seconds_one, v.ratio, v.identical);
save('-text', out_file, 'vectorized_scheme');
end

function [f, rows] = count_calls(cost, X)
% Counts the calls of the cost and the rows it is given; called with no
% input, gives the counts so far and starts again.
persistent calls total
if isempty(calls), calls = 0; total = 0; end
if nargin == 0
  f = calls;
  rows = total;
  calls = 0;
  total = 0;
  return;
end
calls = calls + 1;
total = total + size(X, 1);
f = cost(X);
end
