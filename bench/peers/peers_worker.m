function peers_worker(worker, workers, large_seeds, out_file)
% Runs worker's share of the comparison's runs in Octave (one of workers
% equal shares) and saves what each run found and spent to out_file.
warning('off', 'all');  % the packages' own load-time notices
pkg load optim
mine = share(peers_tasks(large_seeds), worker, workers);
warm_up();
results = struct('budget', {}, 'kind', {}, 'dimension', {}, 'seed', {}, 'method', {}, ...
                 'evaluations', {}, 'error', {}, 'seconds', {}, 'objective_seconds', {}, ...
                 'checkpoints', {}, 'best_at', {});
for t = 1:numel(mine)
  task = mine(t);
  % Just before the run, so that both see the same load on the machine:
  % the first workers to finish leave the cores to the others.
  calibration = objective_seconds(task.kind, task.dimension);
  [state, seconds] = run_method(task);
  checkpoints = unique(round(logspace(0, log10(task.budget), 60)));
  best = cummin(state.costs);
  best_at = best(min(checkpoints, max(numel(best), 1)));
  results(end + 1) = struct('budget', task.budget, 'kind', task.kind, ...
    'dimension', task.dimension, 'seed', task.seed, 'method', task.method, ...
    'evaluations', state.count, 'error', min(state.costs), 'seconds', seconds, ...
    'objective_seconds', calibration, 'checkpoints', checkpoints, 'best_at', best_at);
end
save('-text', out_file, 'results');
end

% The runs (sorted dearest first) go one by one to the worker with the
% least expected work so far; every worker deals alike and keeps its own.
function mine = share(tasks, worker, workers)
work = zeros(1, workers);
owner = zeros(1, numel(tasks));
for t = 1:numel(tasks)
  [~, owner(t)] = min(work);
  work(owner(t)) += tasks(t).weight;
end
mine = tasks(owner == worker);
end

% The interpreter runs objective1 markedly slower for its first ten thousand
% or so calls; no run or calibration should pay for that.
function warm_up()
for kind = 1:numel(bench_problem())
  p = bench_problem(kind, 5, 5000);
  x = p.lower + 0.37 * (p.upper - p.lower);
  for k = 1:4000, objective1(x); end
end
end

% Seconds per call of objective1 itself, from an Octave loop.
function s = objective_seconds(kind, dimension)
p = bench_problem(kind, dimension, 4000);
x = p.lower + 0.37 * (p.upper - p.lower);
for k = 1:100, objective1(x); end
p = bench_problem(kind, dimension, 4000);
tic;
for k = 1:1000, objective1(x); end
s = toc / 1000;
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
      % The defaults a user gets (the default scheme); only the seed
      % changes from run to run.
      tarvomin(@objective1, p.lower, p.upper, 'MaxFunctionEvaluations', task.budget, ...
               'Display', 'off', 'Seed', task.seed);
    case 'tarvomin none'
      tarvomin(@objective1, p.lower, p.upper, 'MaxFunctionEvaluations', task.budget, ...
               'Display', 'off', 'Seed', task.seed, 'HybridFcn', 'none');
    case 'tarvomin hybrid'
      tarvomin(@objective1, p.lower, p.upper, 'MaxFunctionEvaluations', task.budget, ...
               'Display', 'off', 'Seed', task.seed, 'HybridFcn', @fminsearch);
    case 'tarvomin 4 starts'
      % The same total budget over four starts, one after another (the
      % workers of the comparison already fill the cores); seeds 4s-3..4s,
      % so that no two runs share a start.
      tarvomin(@objective1, p.lower, p.upper, 'MaxFunctionEvaluations', task.budget / 4, ...
               'Display', 'off', 'Seed', 4 * task.seed - 3, 'Starts', 4, 'HybridFcn', 'none');
    case 'tarvomin bobyqa'
      tarvomin(@objective1, p.lower, p.upper, 'MaxFunctionEvaluations', task.budget, ...
               'Display', 'off', 'Seed', task.seed, 'HybridFcn', 'bobyqa');
    case 'tarvomin sbplx'
      tarvomin(@objective1, p.lower, p.upper, 'MaxFunctionEvaluations', task.budget, ...
               'Display', 'off', 'Seed', task.seed, 'HybridFcn', 'sbplx');
    case 'tarvomin bobyqa+sbplx'
      tarvomin(@objective1, p.lower, p.upper, 'MaxFunctionEvaluations', task.budget, ...
               'Display', 'off', 'Seed', task.seed, 'HybridFcn', {'bobyqa', 'sbplx'});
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
    otherwise
      error('bench:method', 'peers_worker.m has no call for the method ''%s''', task.method);
  end
catch err
  if ~strcmp(err.identifier, 'bench:budget')
    rethrow(err);
  end
end
seconds = toc;
state = objective1([], 'read');
end
