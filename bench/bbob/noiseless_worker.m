function noiseless_worker(tasks_file, worker, out_file)
% Runs this Octave worker's runs of the noiseless-suite benchmark (the lines
% of tasks_file for language octave and this worker) and writes one line
% each to out_file, in the format of peers.py's run_line.
warning('off', 'all');
tasks = read_tasks(tasks_file);
warm_up();
out = fopen(out_file, 'w');
if out < 0
  error('tarvomex:benchOutput', 'cannot write %s', out_file);
end
for t = 1:numel(tasks)
  task = tasks(t);
  if ~strcmp(task.language, 'octave') || task.worker ~= worker
    continue;
  end
  noiseless_mex('select', task.function, task.instance, task.dimension, task.budget);
  timed_cost();  % its clock starts from nothing
  started = tic;
  status = 'budget';
  try
    run_method(task.method, task.dimension, task.budget, task.instance);
  catch err
    status = ['error:' strrep(err.identifier, ' ', '_')];
  end
  seconds = toc(started);
  cost_seconds = timed_cost();
  [at, best] = noiseless_mex('record');
  pairs = sprintf(' %d %.17g', [at(:)'; best(:)']);
  fprintf(out, '%s %d %d %d %d %d %.6f %.6f %s %d%s\n', task.method, task.function, task.instance, ...
          task.dimension, task.budget, noiseless_mex('evaluations'), seconds, cost_seconds, status, ...
          numel(at), pairs);
  fflush(out);
end
fclose(out);
end

function run_method(method, dimension, budget, seed)
lb = -5 * ones(dimension, 1);
ub = 5 * ones(dimension, 1);
common = {'MaxFunctionEvaluations', budget, 'Seed', seed, 'Display', 'off'};
switch method
  case {'tarvomin', 'tarvomin-budget-1000', 'tarvomin-budget-100'}
    % The last two differ only in the budget their tasks give them.
    tarvomin(@timed_cost, lb, ub, common{:});
  case 'tarvomin-fminsearch'
    tarvomin(@timed_cost, lb, ub, common{:}, 'HybridFcn', @fminsearch);
  case 'tarvomin-bobyqa'
    tarvomin(@timed_cost, lb, ub, common{:}, 'HybridFcn', 'bobyqa');
  case 'tarvomin-sbplx'
    tarvomin(@timed_cost, lb, ub, common{:}, 'HybridFcn', 'sbplx');
  case 'tarvomin-bobyqa-sbplx'
    tarvomin(@timed_cost, lb, ub, common{:}, 'HybridFcn', {'bobyqa', 'sbplx'});
  case 'tarvomin-none'
    tarvomin(@timed_cost, lb, ub, common{:}, 'HybridFcn', 'none');
  case 'fminsearch-restarts'
    fminsearch_restarts(dimension, budget, seed);
  otherwise
    error('tarvomex:benchMethod', 'unknown method %s', method);
end
end

% fminsearch from uniform starts in [-4, 4]^D, again and again until the
% budget is spent, with tolerances that let each run converge fully.
function fminsearch_restarts(dimension, budget, seed)
rand('twister', seed);
while noiseless_mex('evaluations') < budget
  left = budget - noiseless_mex('evaluations');
  options = optimset('MaxFunEvals', left, 'MaxIter', Inf, 'TolX', 1e-11, 'TolFun', 1e-11, 'Display', 'off');
  fminsearch(@timed_cost, -4 + 8 * rand(dimension, 1), options);
end
end

% tarvomin and fminsearch once on a small problem of their own, so that no
% run's time holds the reading of their files.
function warm_up()
tarvomin(@(x) sum(x .^ 2), -ones(2, 1), ones(2, 1), 'MaxFunctionEvaluations', 100, 'Display', 'off');
fminsearch(@(x) sum(x .^ 2), ones(2, 1), optimset('MaxFunEvals', 100, 'Display', 'off'));
end

% The suite's cost, timed: called with no x, it returns the seconds spent
% in it since the last such call and starts again from nothing. A method's
% own time is its run's time less this.
function f = timed_cost(x)
persistent spent;
if nargin == 0
  f = spent;
  if isempty(f)
    f = 0;
  end
  spent = 0;
  return;
end
started = tic;
f = noiseless_mex(x);
spent = spent + toc(started);
end

function tasks = read_tasks(file)
text = fileread(file);
fields = textscan(text, '%d %s %s %d %d %d %d');
tasks = struct('worker', num2cell(double(fields{1})), 'language', fields{2}, 'method', fields{3}, ...
               'function', num2cell(double(fields{4})), 'instance', num2cell(double(fields{5})), ...
               'dimension', num2cell(double(fields{6})), 'budget', num2cell(double(fields{7})));
end
