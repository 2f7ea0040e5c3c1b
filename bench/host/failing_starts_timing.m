function failing_starts_timing(repetitions)
% Wall time of a tarvomin call with Starts 2 whose cost fails at its
% 1,500th call in each process (about 1 ms of work per call), one start
% after another and side by side: side by side, the error must come back
% from the workers without the starts running again here. Calls alternate,
% serial and parallel, and the medians are printed.
if nargin < 1, repetitions = 7; end
warning('off', 'all');
lb = -5 * ones(1, 5);
ub = 5 * ones(1, 5);
n_steps = 1000;
% About 1 ms per call.
tic;
for i = 1:200, busy_cost(0.3 * ones(1, 5), n_steps); end
n_steps = round(n_steps * 1e-3 / (toc / 200));
options = {'MaxFunctionEvaluations', 20000, 'Display', 'off', 'Starts', 2, 'HybridFcn', 'none'};
times = zeros(repetitions, 2);
for rep = 1:repetitions
  for mode = 1:2
    token = rand();
    fun = @(x) failing_cost(x, n_steps, token, 1500);
    tic;
    try
      tarvomin(fun, lb, ub, options{:}, 'UseParallel', mode == 2);
      error('bench:noError', 'the cost did not fail');
    catch failure
      if ~strcmp(failure.identifier, 'bench:failed')
        rethrow(failure);
      end
    end
    times(rep, mode) = toc;
  end
end
fprintf('fails at call 1500 of each start, Starts 2: serial %.2f s, parallel %.2f s (medians of %d)\n', ...
  median(times(:, 1)), median(times(:, 2)), repetitions);
end
