function slurm_batch_task(folder, task)
% SLURM_BATCH_TASK  One task of a batch's job array: one row, one cost file.
%   slurm_batch_task(folder, task) reads row `task` of folder/points.txt
%   (written by slurm_batch_cost.m), evaluates the cost named in
%   folder/cost.txt at it and writes the cost to folder/cost_<task>.txt at
%   full precision (%.17g reads back as the same double; NaN and Inf as
%   words that sscanf reads back). The file is written under another name
%   and renamed once complete, so that a task stopped while it writes
%   leaves no half number that the gathering would read.
lines = strsplit(strtrim(fileread(fullfile(folder, 'points.txt'))), "\n");
if ~(task >= 1 && task <= numel(lines) && task == fix(task))
  error('slurmbatch:badTask', 'task %g has no row in %s (%d rows)', task, folder, numel(lines));
end
x = sscanf(lines{task}, '%f')';
fun = str2func(strtrim(fileread(fullfile(folder, 'cost.txt'))));
f = fun(x);
partial = fullfile(folder, sprintf('cost_%d.part', task));
file = fopen(partial, 'w');
if file < 0
  error('slurmbatch:cannotWrite', 'task %d cannot write %s', task, partial);
end
fprintf(file, '%.17g\n', f);
if fclose(file) ~= 0
  error('slurmbatch:cannotWrite', 'task %d cannot write %s', task, partial);
end
[moved, message] = movefile(partial, fullfile(folder, sprintf('cost_%d.txt', task)), 'f');
if ~moved
  error('slurmbatch:cannotWrite', 'task %d cannot rename %s: %s', task, partial, message);
end
end
