function [x, fval, starts, points] = multistart_gather(folder, seeds)
% MULTISTART_GATHER  Gather the results of the multi-start job array and keep the best.
%   [x, fval, starts, points] = multistart_gather(folder) reads every
%   folder/seed_<seed>.txt that multistart_task.m wrote (one per task of
%   multistart_job.sh) and keeps the best result by tarvomin's own rule for
%   Starts: the lowest fval, a tie going to the lower seed, NaN never best
%   (when every fval is NaN, the lowest seed's result is returned).
%
%   x and fval are the best point (a row) and its cost. starts has one row
%   per file, in the order of the seeds: seed, fval, funcCount, exitflag,
%   like tarvomin's output.starts. points holds the point of each row.
%
%   multistart_gather(folder, seeds) also checks that there is a file for
%   every seed in seeds, so that a task that failed or has not ended yet
%   is not silently left out.
files = dir(fullfile(folder, 'seed_*.txt'));
if isempty(files)
  error('multistart:noResults', 'there are no files seed_<seed>.txt in %s', folder);
end
rows = cell(numel(files), 1);
for i = 1:numel(files)
  name = fullfile(folder, files(i).name);
  values = sscanf(fileread(name), '%f')';
  if numel(values) < 5 || ~strcmp(files(i).name, sprintf('seed_%d.txt', values(1)))
    error('multistart:badResult', '%s does not hold the result of its seed', name);
  end
  rows{i} = values;
end
widths = cellfun(@numel, rows);
if any(widths ~= widths(1))
  error('multistart:badResult', 'the files in %s hold points of different sizes', folder);
end
% The order of the files is the order of their names (seed_10 before
% seed_9), not of their seeds.
table = sortrows(cell2mat(rows), 1);
starts = table(:, 1:4);
points = table(:, 5:end);
if nargin > 1
  missing = setdiff(seeds(:), starts(:, 1));
  if ~isempty(missing)
    error('multistart:missingResults', 'no result in %s for seed %s', folder, ...
      mat2str(missing'));
  end
end

% Rows in seed order, so a later row wins only with a strictly lower cost.
best = 1;
for k = 2:size(starts, 1)
  if starts(k, 2) < starts(best, 2) || (isnan(starts(best, 2)) && ~isnan(starts(k, 2)))
    best = k;
  end
end
x = points(best, :);
fval = starts(best, 2);
end
