function [xs, fvals, flags, outputs] = tarvomin_parcellfun(workers, job, seeds, failed)
% TARVOMIN_PARCELLFUN  tarvomin's starts on parcellfun's workers (Octave only).
%
%   An interrupt leaves parcellfun's workers running, or unreaped once the
%   terminal's Ctrl-C has reached them too; they are ended and reaped when
%   parcellfun does not return. (An unwind_protect block does it, not an
%   onCleanup object, whose copy in every forked worker would make the
%   workers fail to send their results.) Workers that an earlier interrupt
%   left unreaped are reaped first.
[before, dead] = worker_processes();
for pid = before(logical(dead))
  waitpid(pid);
end
before = before(~dead);
finished = false;
unwind_protect
  [xs, fvals, flags, outputs] = parcellfun(workers, job, seeds, 'UniformOutput', false, ...
    'VerboseLevel', 0, 'ErrorHandler', failed);
  finished = true;
unwind_protect_cleanup
  % After a normal end the workers are parcellfun's to finish.
  if ~finished
    for pid = setdiff(worker_processes(), before)
      kill(pid, 9);
      waitpid(pid);
    end
  end
end_unwind_protect
end

function [pids, dead] = worker_processes()
% The children of this Octave process that run Octave as well (forked
% workers), found in /proc, and which of them have ended unreaped; other
% children, such as gnuplot, are not among them.
pids = [];
dead = [];
if ~exist('/proc', 'dir')
  return;
end
me = getpid();
name = strtrim(fileread(sprintf('/proc/%d/comm', me)));
% readdir, not dir: dir warns of a process that ends while it reads.
names = readdir('/proc');
for k = 1:numel(names)
  pid = str2double(names{k});
  if isnan(pid) || pid == me
    continue;
  end
  stat_file = fopen(sprintf('/proc/%d/stat', pid), 'r');
  if stat_file < 0
    continue;
  end
  stat = fgetl(stat_file);
  fclose(stat_file);
  open_paren = find(stat == '(', 1);
  close_paren = find(stat == ')', 1, 'last');
  if isempty(open_paren) || isempty(close_paren)
    continue;
  end
  fields = strsplit(strtrim(stat(close_paren + 1:end)), ' ');
  if numel(fields) >= 2 && str2double(fields{2}) == me && ...
     strcmp(stat(open_paren + 1:close_paren - 1), name)
    pids(end + 1) = pid; %#ok<AGROW>
    dead(end + 1) = strcmp(fields{1}, 'Z'); %#ok<AGROW>
  end
end
end
