function [x, fval, exitflag, output] = multistart_task(seed, folder)
% MULTISTART_TASK  One task of the multi-start job array: one seed, one file.
%   [x, fval, exitflag, output] = multistart_task(seed, folder) runs tarvomin
%   once, with the problem and options of multistart_problem.m and 'Seed',
%   seed, and writes its result to folder/seed_<seed>.txt as one line:
%
%     seed  fval  funcCount  exitflag  x(1) ... x(N)
%
%   the first four values being the row that tarvomin's output.starts holds
%   for this seed in a call with Starts, and all of them written at full
%   precision, so that reading the file back gives the same doubles.
%   multistart_job.sh runs this function in each task of a cluster job
%   array; multistart_gather.m reads the files back and keeps the best.
problem = multistart_problem();
[x, fval, exitflag, output] = tarvomin(problem.cost, problem.lb, problem.ub, ...
  problem.options{:}, 'Seed', seed);
name = fullfile(folder, sprintf('seed_%d.txt', seed));
% The line goes to another name first and takes its own once complete: a
% task that the scheduler stops while it writes leaves no half line that
% multistart_gather.m would read as a result.
partial = fullfile(folder, sprintf('seed_%d.part', seed));
file = fopen(partial, 'w');
if file < 0
  error('multistart:cannotWrite', 'cannot write the result of seed %d to %s', seed, partial);
end
% %.17g reads back as the same double, and writes NaN and Inf as words
% that sscanf reads back.
fprintf(file, '%d %.17g %d %d%s\n', seed, fval, output.funcCount, exitflag, ...
  sprintf(' %.17g', x));
if fclose(file) ~= 0
  error('multistart:cannotWrite', 'cannot write the result of seed %d to %s', seed, partial);
end
[moved, message] = movefile(partial, name, 'f');
if ~moved
  error('multistart:cannotWrite', 'cannot rename %s to %s: %s', partial, name, message);
end
end
