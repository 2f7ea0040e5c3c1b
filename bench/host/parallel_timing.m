function parallel_timing(out_file, repetitions, budgets)
% Wall time of tarvomin's default scheme with a cost of 10 ms a call
% (pause(0.01)) in N = 10 variables: one start serial against UseParallel
% with 4 workers (each batch's rows side by side), at each of budgets
% (default 400 and 4,000 evaluations), and Starts 4 serial against side by
% side on 4 workers at 400. The calls of a repetition alternate; the medians and their ratios
% are saved to out_file, with where the time of one start goes: the
% evaluations made one at a time (the lead, NLopt's methods) and those in
% batches, and the number of batches (each one round trip to the workers).
% Every parallel result is checked to be the serial one, bit for bit.
if nargin < 2, repetitions = 3; end
if nargin < 3, budgets = [400 4000]; end
warning('off', 'all');
pkg load parallel
parcellfun_set_nproc(4);   % the workers start before the timing
n = 10;
lb = -5 * ones(1, n);
ub = 5 * ones(1, n);
cost = @paused_cost;
cases = struct('name', [arrayfun(@(b) sprintf('one start, %d', b), budgets, 'UniformOutput', false), ...
  {'Starts 4, 400'}], 'options', [arrayfun(@(b) {'MaxFunEvals', b}, budgets, 'UniformOutput', false), ...
  {{'MaxFunEvals', 400, 'Starts', 4}}]);
lines = {};
for c = 1:numel(cases)
  options = [cases(c).options, {'Display', 'off', 'Workers', 4}];
  times = zeros(repetitions, 2);
  same = true;
  for r = 1:repetitions
    for mode = mod(r + (0:1), 2)   % alternating which runs first
      t = tic();
      [x, fval, flag, output] = tarvomin(cost, lb, ub, options{:}, 'UseParallel', mode == 1);
      times(r, mode + 1) = toc(t);
      results{mode + 1} = {x, fval, flag, output}; %#ok<AGROW>
    end
    same = same && isequal(results{1}, results{2});
  end
  serial = median(times(:, 1));
  parallel = median(times(:, 2));
  lines{end + 1} = sprintf(['%-16s serial %7.2f s, parallel %7.2f s, ratio %.3f (medians of %d), ' ...
    'same bits: %d'], cases(c).name, serial, parallel, parallel / serial, repetitions, same); %#ok<AGROW>
  fprintf('%s\n', lines{end});
end
for budget = budgets
  [single, batched, batches, largest] = batch_shape(lb, ub, budget);
  lines{end + 1} = sprintf(['one start, %d: %d evaluations one at a time, %d in %d batches ' ...
    '(largest %d rows)'], budget, single, batched, batches, largest); %#ok<AGROW>
  fprintf('%s\n', lines{end});
end
fid = fopen(out_file, 'w');
fprintf(fid, '%s\n', lines{:});
fclose(fid);
end

function [single, batched, batches, largest] = batch_shape(lb, ub, budget)
% The same call with a vectorised cost that counts the rows of each call:
% the batches UseParallel evaluates side by side.
global parallel_timing_rows
parallel_timing_rows = [];
cost = @(X) count_rows(X);
tarvomin(cost, lb, ub, 'MaxFunEvals', budget, 'Display', 'off', 'UseVectorized', true);
rows = parallel_timing_rows;
single = sum(rows(rows == 1));
batched = sum(rows(rows > 1));
batches = nnz(rows > 1);
largest = max(rows);
end

function f = count_rows(X)
% Each row as the one-point cost computes it, so that the call is the same.
global parallel_timing_rows
parallel_timing_rows(end + 1) = size(X, 1);
f = zeros(size(X, 1), 1);
for k = 1:size(X, 1)
  f(k) = paused_cost(X(k, :), 0);
end
end

