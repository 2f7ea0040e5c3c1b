function checkpoint_test_run(name, file, kill_at, again, kill_in)
% Runs the call of checkpoint_test_problem(name) once in this process and
% prints its result on lines the test drivers read:
%   RESULT <x, fval, exitflag and output, output.checkpoint left out>
%   COUNTS <funcCount> <the global search's share> <each start's>
%   CHECKPOINT <resumed> <resumedFuncCount>          (with a file)
% file '' calls without CheckpointFile. kill_at (0: never) is the call of
% fun, counted in this process, that kills the process group, and
% kill_in 'finish' counts only the calls of fun by a local finish. With
% again true the same call is then made once more, with fun set to kill the
% group at its first call: a finished checkpoint must return at once,
% without calling fun, and the same result (AGAIN_RESULT, ...). A
% checkpoint that is there before the call is described first, and so are
% the checkpoints of parallel starts beside it (file.seed<seed>):
%   FILE <funcCount> <finished>
%   START_FILES <funcCount of each>
if nargin < 3, kill_at = 0; end
if nargin < 4, again = false; end
if nargin < 5, kill_in = ''; end
set_kill(kill_at, kill_in);
problem = checkpoint_test_problem(name);
options = problem.options;
if ~isempty(file)
  options = [options, {'CheckpointFile', file}];
end
if ~isempty(file) && exist(file, 'file')
  saved = load(file);
  printf('FILE %d %d\n', saved.funcCount, saved.finished);
end
if ~isempty(file)
  starts = dir([file, '.seed*']);
  counts = [];
  for k = 1:numel(starts)
    if isempty(regexp(starts(k).name, '\.seed\d+$', 'once')), continue; end
    try
      saved = load(fullfile(starts(k).folder, starts(k).name));
      counts(end + 1) = saved.funcCount; %#ok<AGROW>
    catch
      counts(end + 1) = NaN; %#ok<AGROW>   % damaged: printed as NaN
    end
  end
  if ~isempty(counts), printf('START_FILES %s\n', sprintf('%g ', counts)); end
end
[x, fval, exitflag, output] = tarvomin(problem.fun, problem.lb, problem.ub, options{:});
print_result('', x, fval, exitflag, output, file);
if again
  set_kill(1, '');
  [x, fval, exitflag, output] = tarvomin(problem.fun, problem.lb, problem.ub, options{:});
  print_result('AGAIN_', x, fval, exitflag, output, file);
end
end

% In this session's globals and, for the workers of parallel starts, in
% the environment.
function set_kill(kill_at, kill_in)
global checkpoint_test_calls checkpoint_test_kill_at checkpoint_test_kill_in
checkpoint_test_calls = 0;
checkpoint_test_kill_at = [];
if kill_at > 0, checkpoint_test_kill_at = kill_at; end
checkpoint_test_kill_in = kill_in;
setenv('TARVOMEX_KILL_AT', sprintf('%d', kill_at));
setenv('TARVOMEX_KILL_IN', kill_in);
end

function print_result(prefix, x, fval, exitflag, output, file)
plain = output;
if isfield(plain, 'checkpoint'), plain = rmfield(plain, 'checkpoint'); end
printf('%sRESULT %s\n', prefix, checkpoint_test_describe({x, fval, exitflag, plain}));
hybrid = 0;
if isfield(output, 'hybrid'), hybrid = output.hybrid.funcCount; end
starts = [];
if isfield(output, 'starts') && ~isempty(output.starts), starts = output.starts(:, 3)'; end
printf('%sCOUNTS %d %d %s\n', prefix, output.funcCount, output.funcCount - hybrid, ...
       sprintf('%d ', starts));
if isempty(file), return; end
if ~isfield(output, 'checkpoint')
  error('checkpoint_test:noCheckpoint', 'output has no field checkpoint');
end
c = output.checkpoint;
if ~strcmp(c.file, file)
  error('checkpoint_test:file', 'output.checkpoint.file is "%s", the call gave "%s"', c.file, file);
end
printf('%sCHECKPOINT %d %d\n', prefix, c.resumed, c.resumedFuncCount);
end
