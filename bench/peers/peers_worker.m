function peers_worker(worker, workers, large_seeds, out_file)
% Runs every workers-th run of the comparison, starting with run number
% worker, and saves what each run found and spent to out_file.
warning('off', 'all');  % the packages' own load-time notices
pkg load optim
tasks = peers_tasks(large_seeds);
mine = tasks(worker:workers:end);
warm_up();
calibration = containers.Map();
results = struct('budget', {}, 'kind', {}, 'dimension', {}, 'seed', {}, 'method', {}, ...
                 'evaluations', {}, 'error', {}, 'seconds', {}, 'objective_seconds', {}, ...
                 'checkpoints', {}, 'best_at', {});
for t = 1:numel(mine)
  task = mine(t);
  key = sprintf('%d/%d', task.kind, task.dimension);
  if ~isKey(calibration, key)
    calibration(key) = objective_seconds(task.kind, task.dimension);
  end
  [state, seconds] = run_method(task);
  checkpoints = unique(round(logspace(0, log10(task.budget), 60)));
  best = cummin(state.costs);
  best_at = best(min(checkpoints, max(numel(best), 1)));
  results(end + 1) = struct('budget', task.budget, 'kind', task.kind, ...
    'dimension', task.dimension, 'seed', task.seed, 'method', task.method, ...
    'evaluations', state.count, 'error', min(state.costs), 'seconds', seconds, ...
    'objective_seconds', calibration(key), 'checkpoints', checkpoints, 'best_at', best_at);
end
save('-text', out_file, 'results');
end

% The interpreter runs objective1 markedly slower for its first ten thousand
% or so calls; no run or calibration should pay for that.
function warm_up()
for kind = 1:5
  p = bench_problem(kind, 5, 5000);
  x = p.lower + 0.37 * (p.upper - p.lower);
  for k = 1:4000, objective1(x); end
end
end

% Seconds per call of objective1 itself, from an Octave loop.
function s = objective_seconds(kind, dimension)
p = bench_problem(kind, dimension, 4000);
x = p.lower + 0.37 * (p.upper - p.lower);
for k = 1:500, objective1(x); end
p = bench_problem(kind, dimension, 4000);
tic;
for k = 1:3000, objective1(x); end
s = toc / 3000;
end

function [state, seconds] = run_method(task)
p = bench_problem(task.kind, task.dimension, task.budget);
rand('state', task.seed);
randn('state', task.seed);
tic;
try
  switch task.method
    case 'tarvomex'
      tarvomex(p.lower', p.upper', 1e-6 * (p.upper - p.lower)', 50, task.budget / 100, ...
               task.seed, -Inf);
    case 'fminsearch'
      % Random starts until the budget is spent.
      options = optimset('MaxFunEvals', task.budget, 'MaxIter', task.budget, 'Display', 'off');
      while true
        x0 = p.lower + rand(task.dimension, 1) .* (p.upper - p.lower);
        fminsearch(@objective1, x0, options);
      end
    case 'tarvomin'
      % The defaults a user gets; only the seed changes from run to run.
      tarvomin(@objective1, p.lower, p.upper, 'MaxFunctionEvaluations', task.budget, ...
               'Display', 'off', 'Seed', task.seed);
    case 'tarvomin hybrid'
      tarvomin(@objective1, p.lower, p.upper, 'MaxFunctionEvaluations', task.budget, ...
               'Display', 'off', 'Seed', task.seed, 'HybridFcn', @fminsearch);
    case 'tarvomin 4 starts'
      % The same total budget over four starts, one after another (the
      % workers of the comparison already fill the cores); seeds 4s-3..4s,
      % so that no two runs share a start.
      tarvomin(@objective1, p.lower, p.upper, 'MaxFunctionEvaluations', task.budget / 4, ...
               'Display', 'off', 'Seed', 4 * task.seed - 3, 'Starts', 4);
    case 'de_min'
      control = struct('XVmin', p.lower', 'XVmax', p.upper', 'constr', 1, ...
                       'maxnfe', task.budget, 'maxiter', task.budget);
      de_min('objective1', control);
    case 'samin'
      x0 = p.lower + rand(task.dimension, 1) .* (p.upper - p.lower);
      iterations_per_temperature = 10;
      options = optimset('Algorithm', 'samin', 'lbound', p.lower, 'ubound', p.upper, ...
        'iters_fixed_T', iterations_per_temperature, 'Display', 'off', ...
        'MaxIter', floor((task.budget - 1) / (iterations_per_temperature * task.dimension)));
      nonlin_min(@objective1, x0, options);
  end
catch err
  if ~strcmp(err.identifier, 'bench:budget')
    rethrow(err);
  end
end
seconds = toc;
state = objective1([], 'read');
end
