function vectorized_timing(out_file, repetitions)
% Time per evaluation of tarvomin with a vectorised cost, UseVectorized and
% Starts k = 1, 4, 16, 64, against the one-point-per-call floor of the same
% cost (handle_floor: the cost called once per point through feval, as the
% bridge calls a fun of one point), for N = 2, 10, 100; beside Octave's ga
% with Vectorized 'on' at populations of the same batch sizes. The cost is
% @(X) sum((X - c) .^ 2, 2). Each configuration is timed once per
% repetition, in an order shuffled anew for each repetition; the ratios are
% medians of per-repetition ratios, and every "beyond the cost" figure
% subtracts the time the same cost takes on batches of the same size from
% an Octave loop. Saved to out_file as the struct vectorized.
if nargin < 2, repetitions = 9; end
warning('off', 'all');
pkg load ga
ns = [2 10 100];
ks = [1 4 16 64];
populations = [8 32 128];
total = 40000;        % tarvomin's evaluations per call, shared among the starts
ga_total = 2000;      % ga's, about: its own time per evaluation is far above the others'
floor_calls = 20000;
rand('seed', 7); %#ok<RAND>
rows = struct('n', {}, 'what', {}, 'k', {}, 'batch', {}, 'evaluations', {}, 'seconds', {}, ...
              'cost_seconds', {}, 'floor_ratio', {});
identical = true;
for n = ns
  c = linspace(-1, 1, n);
  cost = @(X) sum((X - c) .^ 2, 2);
  one = @(x) sum((x - c) .^ 2, 2);
  lb = -5 * ones(1, n);
  ub = 5 * ones(1, n);
  configs = struct('what', {}, 'k', {}, 'batch', {}, 'run', {});
  configs(end + 1) = struct('what', 'floor', 'k', 0, 'batch', 1, ...
    'run', @() floor_run(cost, zeros(1, n), floor_calls));
  configs(end + 1) = struct('what', 'one point per call', 'k', 1, 'batch', 1, ...
    'run', @() tarvomin_run(one, lb, ub, 1, false, total / 2));
  for k = ks
    budget = max(100, round(total / k / 100) * 100);
    configs(end + 1) = struct('what', 'UseVectorized', 'k', k, 'batch', 2 * k, ...
      'run', @() tarvomin_run(cost, lb, ub, k, true, budget)); %#ok<AGROW>
  end
  for p = populations
    configs(end + 1) = struct('what', 'ga', 'k', 0, 'batch', p, ...
      'run', @() ga_run(cost, n, lb, ub, p, round(ga_total / p))); %#ok<AGROW>
  end
  % Once before the timing: every path is warm, the vectorised starts give
  % what the same starts of one point per call give, and ga's evaluations
  % are counted (its output has no count).
  evaluations = zeros(1, numel(configs));
  for i = 1:numel(configs)
    [~, evaluations(i)] = configs(i).run();
  end
  for k = ks
    [~, ~, ~, vec] = tarvomin(cost, lb, ub, 'UseVectorized', true, 'Starts', k, ...
      'MaxFunEvals', max(100, round(total / k / 100) * 100), 'Display', 'off', 'HybridFcn', 'none');
    [~, ~, ~, alone] = tarvomin(one, lb, ub, 'Starts', k, ...
      'MaxFunEvals', max(100, round(total / k / 100) * 100), 'Display', 'off', 'HybridFcn', 'none');
    identical = identical && isequal(vec.starts, alone.starts);
  end
  seconds = zeros(repetitions, numel(configs));
  for r = 1:repetitions
    for i = randperm(numel(configs))
      seconds(r, i) = configs(i).run();
    end
  end
  floor_per_eval = seconds(:, 1) / floor_calls;
  for i = 1:numel(configs)
    cost_seconds = NaN;
    if ~strcmp(configs(i).what, 'floor')
      cost_seconds = cost_loop(cost, n, configs(i).batch, evaluations(i), repetitions);
    end
    rows(end + 1) = struct('n', n, 'what', configs(i).what, 'k', configs(i).k, ...
      'batch', configs(i).batch, 'evaluations', evaluations(i), ...
      'seconds', median(seconds(:, i)), 'cost_seconds', cost_seconds, ...
      'floor_ratio', median(seconds(:, i) / evaluations(i) ./ floor_per_eval)); %#ok<AGROW>
  end
  fprintf('N = %d done\n', n);
end
vectorized = struct('rows', rows, 'repetitions', repetitions, 'identical', identical, ...
                    'total', total, 'floor_calls', floor_calls);
save('-text', out_file, 'vectorized');
end

function [seconds, evaluations] = floor_run(cost, x, calls)
started = tic();
handle_floor(cost, x, calls);
seconds = toc(started);
evaluations = calls;
end

function [seconds, evaluations] = tarvomin_run(fun, lb, ub, k, vectorized, budget)
started = tic();
[~, ~, ~, output] = tarvomin(fun, lb, ub, 'UseVectorized', vectorized, 'Starts', k, ...
  'MaxFunEvals', budget, 'Display', 'off', 'HybridFcn', 'none');
seconds = toc(started);
evaluations = output.funcCount;
end

function [seconds, evaluations] = ga_run(cost, n, lb, ub, population, generations)
options = gaoptimset('Vectorized', 'on', 'PopulationSize', population, ...
  'Generations', generations);
counting = @(X) count_rows(cost, X);
started = tic();
ga(cost, n, [], [], [], [], lb, ub, [], options);
seconds = toc(started);
evaluations = 0;
if nargout > 1
  ga(counting, n, [], [], [], [], lb, ub, [], options);
  evaluations = count_rows();
end
end

function f = count_rows(cost, X)
% Counts the rows a vectorised cost is given; called with no input, gives
% the count so far and starts again.
persistent rows
if isempty(rows), rows = 0; end
if nargin == 0
  f = rows;
  rows = 0;
  return;
end
rows = rows + size(X, 1);
f = cost(X);
end

function seconds = cost_loop(cost, n, batch, evaluations, repetitions)
% The cost's own time for the evaluations, in batches of `batch` rows
% from an Octave loop: median over the repetitions.
X = rand(batch, n);
calls = max(1, round(evaluations / batch));
times = zeros(1, repetitions);
for r = 1:repetitions
  started = tic();
  for j = 1:calls
    cost(X);
  end
  times(r) = toc(started);
end
seconds = median(times) * evaluations / (calls * batch);
end
