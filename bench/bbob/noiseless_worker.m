function noiseless_worker(tasks_file, worker, out_file)
% Runs this Octave worker's runs of the noiseless-suite benchmark (the lines
% of tasks_file for language octave and this worker) and writes one line
% each to out_file, in the format of peers.py's run_line.
warning('off', 'all');
tasks = read_tasks(tasks_file);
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
  started = tic;
  status = 'budget';
  try
    run_method(task.method, task.dimension, task.budget, task.instance);
  catch err
    status = ['error:' strrep(err.identifier, ' ', '_')];
  end
  seconds = toc(started);
  [at, best] = noiseless_mex('record');
  pairs = sprintf(' %d %.17g', [at(:)'; best(:)']);
  fprintf(out, '%s %d %d %d %d %d %.3f %s %d%s\n', task.method, task.function, task.instance, ...
          task.dimension, task.budget, noiseless_mex('evaluations'), seconds, status, numel(at), pairs);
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
    tarvomin(@noiseless_mex, lb, ub, common{:});
  case 'tarvomin-fminsearch'
    tarvomin(@noiseless_mex, lb, ub, common{:}, 'HybridFcn', @fminsearch);
  case 'tarvomin-bobyqa'
    tarvomin(@noiseless_mex, lb, ub, common{:}, 'HybridFcn', 'bobyqa');
  case 'tarvomin-sbplx'
    tarvomin(@noiseless_mex, lb, ub, common{:}, 'HybridFcn', 'sbplx');
  case 'tarvomin-bobyqa-sbplx'
    tarvomin(@noiseless_mex, lb, ub, common{:}, 'HybridFcn', {'bobyqa', 'sbplx'});
  case 'tarvomin-none'
    tarvomin(@noiseless_mex, lb, ub, common{:}, 'HybridFcn', 'none');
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
  fminsearch(@noiseless_mex, -4 + 8 * rand(dimension, 1), options);
end
end

function tasks = read_tasks(file)
text = fileread(file);
fields = textscan(text, '%d %s %s %d %d %d %d');
tasks = struct('worker', num2cell(double(fields{1})), 'language', fields{2}, 'method', fields{3}, ...
               'function', num2cell(double(fields{4})), 'instance', num2cell(double(fields{5})), ...
               'dimension', num2cell(double(fields{6})), 'budget', num2cell(double(fields{7})));
end
