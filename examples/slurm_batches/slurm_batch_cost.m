function f = slurm_batch_cost(X, cluster)
% SLURM_BATCH_COST  A vectorised cost that evaluates each batch as one Slurm job array.
%   f = slurm_batch_cost(X, cluster) is the cost of each row of X, for
%   tarvomin's UseVectorized: the rows go to a new folder under
%   cluster.folder (points.txt, one row a line at full precision, and
%   cost.txt, the name of the one-point cost), one job array is submitted
%   with a task per row,
%
%     sbatch --wait --array=1-<rows> --chdir=<this folder> <args> slurm_batch_job.sh <batch folder>
%
%   and once it has ended (--wait) each task's cost file is read back; the
%   folder then goes. cluster holds
%     cost        the name of the one-point cost, a function that the tasks
%                 find (here, or by TARVOMEX_LOAD, slurm_batch_job.sh)
%     folder      a folder that the session and the nodes share
%     least_rows  batches of fewer rows are evaluated here, in the session,
%                 by the same function (1 sends every batch)
%     sbatch_args more sbatch options, a cell array of char rows
%                 (partition, account, time), each passed as one argument
%   Nothing of X or of cluster becomes shell code: the rows and the cost's
%   name reach the tasks in files, and every argument of the sbatch line
%   is quoted as one word.
%
%   A task that fails (the cost raises an error, the node fails, the task
%   is cancelled or runs out of time) makes the call fail with an error
%   (slurmbatch:taskFailed) that names the task, its row and its log, and
%   keeps the batch's folder for a look; tarvomin passes it on as raised.
%   An error rather than NaN: NaN is a cost the search takes as "no value
%   here" and goes on, and a cluster that fails every task would then
%   spend the whole budget on nothing.
%
%   How it scales: a batch costs one scheduling round trip (queueing, the
%   task's start-up, the gathering: seconds on a quiet cluster) plus its
%   slowest task, however many rows it has. tarvomin's default scheme
%   hands over a CMA-ES generation at a time, about 4 + 3 ln N points (7
%   in 3 variables, 17 in 100), later restarts twice, four times... as
%   many, and the pass over the variables 101 points at a time; its lead
%   (bobyqa from the box's centre), its search's steps of 2 points and
%   NLopt's methods come one or two rows at a time, which least_rows keeps
%   in the session. It pays when one evaluation takes well over the round
%   trip.
rows = size(X, 1);
if rows < cluster.least_rows
  f = here(cluster.cost, X);
  return;
end
batch = tempname(cluster.folder, 'batch_');
if ~mkdir(batch)
  error('slurmbatch:cannotWrite', 'cannot make the batch folder %s', batch);
end
write_text(fullfile(batch, 'points.txt'), sprintf([repmat('%.17g ', 1, size(X, 2)) '\n'], X'));
write_text(fullfile(batch, 'cost.txt'), sprintf('%s\n', cluster.cost));
here_folder = fileparts(mfilename('fullpath'));
words = [{'sbatch', '--wait', '--parsable', sprintf('--array=1-%d', rows), ...
  ['--chdir=' here_folder], ['--output=' fullfile(batch, 'task_%a.out')]}, ...
  cluster.sbatch_args(:)', {fullfile(here_folder, 'slurm_batch_job.sh'), batch}];
[status, text] = system(strjoin(cellfun(@shell_word, words, 'UniformOutput', false), ' '));
job = strtrim(regexprep(text, ';.*', ''));
f = NaN(rows, 1);
for k = 1:rows
  name = fullfile(batch, sprintf('cost_%d.txt', k));
  value = [];
  if isfile(name)
    value = sscanf(fileread(name), '%f');
  end
  if ~isscalar(value)
    error('slurmbatch:taskFailed', ['task %d of job array %s (row %d of %d) wrote no cost; ' ...
      'sbatch said (exit %d): %s; the task''s log is %s'], k, job, k, rows, status, strtrim(text), ...
      fullfile(batch, sprintf('task_%d.out', k)));
  end
  f(k) = value;
end
rmdir(batch, 's');
end

function f = here(cost, X)
fun = str2func(cost);
f = zeros(size(X, 1), 1);
for k = 1:size(X, 1)
  f(k) = fun(X(k, :));
end
end

function write_text(name, text)
file = fopen(name, 'w');
if file < 0 || fprintf(file, '%s', text) < 0 || fclose(file) ~= 0
  error('slurmbatch:cannotWrite', 'cannot write %s', name);
end
end

function word = shell_word(text)
% One word for the shell whatever it holds: in single quotes, each single
% quote as '\''.
word = ['''' strrep(text, '''', '''\''''') ''''];
end
