function starts_timing(out_file, repetitions)
% Wall time of one tarvomin call with Starts k = 1, 2, 4, 8, one start
% after another (UseParallel false) and side by side (UseParallel true,
% parcellfun with min(nproc, k) workers, and with the workers held to 2 and
% to 1), for a cheap handle and for a cost of about 1 ms per call. Every
% call of a repetition is timed once, in an order shuffled anew for each
% repetition; the medians are saved to out_file.
if nargin < 2, repetitions = 9; end
warning('off', 'all');  % the package's load-time notices, the stand-in's shadowing
pkg load parallel
ks = [1 2 4 8];
n_vars = 5;
lb = -5 * ones(1, n_vars);
ub = 5 * ones(1, n_vars);
% tarvomin gives its parcellfun min(nproc(), Starts) workers; a stand-in
% for nproc, ahead of the built-in on the path, holds that number to
% STARTS_TIMING_WORKERS when it is set.
shadow = tempname();
mkdir(shadow);
fid = fopen(fullfile(shadow, 'nproc.m'), 'w');
fprintf(fid, '%s\n', 'function n = nproc(varargin)', ...
        'held = getenv(''STARTS_TIMING_WORKERS'');', ...
        'if isempty(held), n = builtin(''nproc'', varargin{:}); else n = str2double(held); end');
fclose(fid);
addpath(shadow, '-begin');
cleanup = onCleanup(@() remove_shadow(shadow));
cores = builtin('nproc');

[n_steps, busy_ms] = calibrate_busy(1e-3);
costs = struct('name', {'cheap', 'busy'}, ...
               'fun', {@(x) sum(x .^ 2), @(x) busy_cost(x, n_steps)}, ...
               'budget', {20000, 400}, ...
               'ms_per_call', {cheap_ms(), busy_ms});
modes = struct('name', {'serial', 'parallel', 'parallel, 2 workers', 'parallel, 1 worker'}, ...
               'parallel', {false, true, true, true}, 'workers', {'', '', '2', '1'});

% The first parallel call of a session also starts the workers, which
% later calls reuse.
first_call = time_call(costs(1), modes(2), max(ks), lb, ub);

configs = struct('cost', {}, 'mode', {}, 'k', {});
for c = 1:numel(costs)
  for m = 1:numel(modes)
    for k = ks
      configs(end + 1) = struct('cost', c, 'mode', m, 'k', k); %#ok<AGROW>
    end
  end
end
% Once each before the timing: every mode of a cost and k must give the
% same result, bit for bit, and every path is warm.
results = cell(1, numel(configs));
for i = 1:numel(configs)
  g = configs(i);
  [~, results{i}] = time_call(costs(g.cost), modes(g.mode), g.k, lb, ub);
end
identical = true;
for i = 1:numel(configs)
  g = configs(i);
  j = find([configs.cost] == g.cost & [configs.mode] == 1 & [configs.k] == g.k);
  identical = identical && isequal(results{i}, results{j});
end
runs = cell(1, numel(configs));
for i = 1:numel(configs)
  g = configs(i);
  runs{i} = @(rep) time_call(costs(g.cost), modes(g.mode), g.k, lb, ub);
end
% A fresh random order each repetition: the first parallel call after a
% long serial one finds its workers idle and pays for waking them, so no
% call may always follow the same other one.
times = zeros(repetitions, numel(runs));
for rep = 1:repetitions
  rand('twister', rep);
  for i = randperm(numel(runs))
    tic;
    runs{i}(rep);
    times(rep, i) = toc;
  end
end
rows = struct('cost', {}, 'mode', {}, 'k', {}, 'seconds', {}, 'all_seconds', {});
for i = 1:numel(configs)
  g = configs(i);
  rows(end + 1) = struct('cost', costs(g.cost).name, 'mode', modes(g.mode).name, 'k', g.k, ...
                         'seconds', median(times(:, i)), 'all_seconds', times(:, i)'); %#ok<AGROW>
end
starts = struct('rows', rows, 'ks', ks, 'variables', n_vars, 'cores', cores, ...
                'repetitions', repetitions, 'identical', identical, 'first_call', first_call, ...
                'cheap_budget', costs(1).budget, 'busy_budget', costs(2).budget, ...
                'cheap_ms', costs(1).ms_per_call, 'busy_ms', costs(2).ms_per_call, ...
                'busy_steps', n_steps);
save('-text', out_file, 'starts');
end

function [seconds, result] = time_call(cost, mode, k, lb, ub)
if isempty(mode.workers)
  unsetenv('STARTS_TIMING_WORKERS');
else
  setenv('STARTS_TIMING_WORKERS', mode.workers);
end
tic;
[x, fval, ~, output] = tarvomin(cost.fun, lb, ub, 'MaxFunctionEvaluations', cost.budget, ...
  'Display', 'off', 'Starts', k, 'UseParallel', mode.parallel, 'HybridFcn', 'none');
seconds = toc;
unsetenv('STARTS_TIMING_WORKERS');
result = {x, fval, output.starts};
end

% The number of loop steps that makes busy_cost take about target seconds.
function [n, ms] = calibrate_busy(target)
x = 0.3 * ones(1, 5);
n = 1000;
while true
  seconds = per_call(@() busy_cost(x, n), 50);
  if seconds >= 0.3 * target, break; end
  n = 2 * n;
end
n = round(n * target / seconds);
ms = 1000 * per_call(@() busy_cost(x, n), 200);
end

function ms = cheap_ms()
f = @(x) sum(x .^ 2);
ms = 1000 * per_call(@() f(0.3 * ones(1, 5)), 20000);
end

% Median seconds per call over 5 batches of calls.
function s = per_call(call, count)
batch = zeros(1, 5);
for b = 1:5
  tic;
  for i = 1:count, call(); end
  batch(b) = toc / count;
end
s = median(batch);
end

function remove_shadow(shadow)
rmpath(shadow);
confirm_recursive_rmdir(false, 'local');
rmdir(shadow, 's');
end
