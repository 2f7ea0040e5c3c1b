function [results, available, trouble] = tarvomin_parcellfun(workers, job, job_inputs)
% TARVOMIN_PARCELLFUN  tarvomin's jobs on parcellfun's workers (Octave only).
%
%   results{k} is job(job_inputs{1}{k}, job_inputs{2}{k}, ...), or [] when a
%   worker could not run it; available is false without the package
%   parallel; trouble says why parcellfun could not run the jobs at all
%   (fun holds a value that cannot be sent to a worker), and is '' otherwise.
%
%   parcellfun's workers are Octave processes of their own that stay alive
%   after the call, ready for the next one. When the package was not loaded
%   before, this call loads it, and at its end ends the workers it started
%   and unloads the packages it loaded; a caller who loads parallel itself
%   keeps the package and its workers from one call to the next.
%
%   available = tarvomin_parcellfun('hold') loads the package for many
%   calls (a call's batches), so that the workers start once:
%   tarvomin_parcellfun('release') then does what the end of one call does
%   (ends the workers started since the hold, and unloads what it loaded);
%   tarvomin_parcellfun('held') says whether a hold is on. While it is,
%     [ready, trouble] = tarvomin_parcellfun('job', workers, job)
%   hands job, a function handle, to the workers once: ready is
%   true when it did, false with trouble '' when the package has no way to
%   (then run each batch as a call of its own), and false with trouble
%   saying why when job cannot be sent. Then, until the hold ends,
%     results = tarvomin_parcellfun('run', inputs)
%   is {job(inputs{1}{:}), job(inputs{2}{:}), ...} from the workers, each result
%   [] when job failed there, and tarvomin_parcellfun('has job') says that
%   the workers have it. Handing job over is most of what a parcellfun call
%   costs (each worker takes over the session's path anew, about 20 ms), a
%   run about a millisecond.
%
%   An interrupt leaves parcellfun's workers running, or unreaped once the
%   terminal's Ctrl-C has reached them too; the workers this call (or the
%   hold) started are ended and reaped when parcellfun does not return. (An
%   unwind_protect block does it, not an onCleanup object, whose copy in a
%   worker would make the worker fail to send its results.) Workers that an
%   earlier interrupt left unreaped are reaped first.
persistent held
if ischar(workers)
  switch workers
    case 'job'
      % available is the second output: here, the trouble.
      [results, available, held] = start_job(held, job, job_inputs);
    case 'has job'
      results = ~isempty(held) && held.job;
    case 'run'
      results = run_job(held, job);
    otherwise
      [results, held] = hold_or_release(workers, held);
  end
  return;
end
results = {};
trouble = '';
if isempty(held)
  [available, loaded] = load_parallel_package();
  if ~available
    return;
  end
  before = living_workers();
else
  % The hold ends the workers and unloads the packages.
  available = true;
  loaded = {};
  before = held.before;
end
finished = false;
unwind_protect
  try
    results = parcellfun(workers, job, job_inputs{:}, 'UniformOutput', false, 'VerboseLevel', 0, ...
      'ErrorHandler', @(varargin) []);
  catch failure
    % Only a value that cannot be sent is a reason to run the starts here;
    % anything else, the failure of a worker that Ctrl-C ended above all,
    % goes on.
    if isempty(strfind(failure.message, 'save_binary'))
      rethrow(failure);
    end
    trouble = sprintf('parcellfun cannot send fun to the workers (%s)', failure.message);
  end
  finished = true;
unwind_protect_cleanup
  if ~finished
    end_workers(setdiff(worker_processes(), before));
  end
  if ~isempty(loaded)
    if finished
      parcellfun_set_nproc(numel(before));
    end
    pkg('unload', loaded{:});
  end
end_unwind_protect
end

function [available, held] = hold_or_release(action, held)
% A caller who loaded the package keeps it, and its workers, as above.
available = ~isempty(held);
switch action
  case 'hold'
    if isempty(held)
      [available, loaded] = load_parallel_package();
      if available
        held = struct('loaded', {loaded}, 'before', living_workers(), 'job', false);
      end
    end
  case 'release'
    if ~isempty(held) && ~isempty(held.loaded)
      parcellfun_set_nproc(numel(held.before));
      end_workers(setdiff(worker_processes(), held.before));
      pkg('unload', held.loaded{:});
    end
    held = [];
end
end

function [ready, trouble, held] = start_job(held, workers, job)
% As parcellfun hands its function to the workers, once for many runs.
ready = false;
trouble = '';
if isempty(held) || exist('__parcellfun_initialize_job__') ~= 3 || ... %#ok<EXIST>
    exist('__parcellfun_send_next_args__') ~= 3 || exist('__parcellfun_get_next_result__') ~= 3 %#ok<EXIST>
  return;
end
try
  __parcellfun_set_nproc_used__(workers);
  __parcellfun_initialize_job__(job, pwd(), path(), 1, @(varargin) []);
catch failure
  trouble = sprintf('parcellfun cannot send fun to the workers (%s)', failure.message);
  return;
end
ready = true;
held.job = true;
end

function results = run_job(held, inputs)
% As parcellfun runs its jobs: each input to the next free worker, the
% results in the inputs' order. An interrupt ends the workers started since
% the hold, as above.
results = cell(1, numel(inputs));
finished = false;
unwind_protect
  sent = 0;
  left = numel(inputs);
  while left > 0
    while sent < numel(inputs) && __parcellfun_send_next_args__(sent + 1, inputs{sent + 1})
      sent = sent + 1;
    end
    [index, result] = __parcellfun_get_next_result__();
    results(index) = result;
    left = left - 1;
  end
  finished = true;
unwind_protect_cleanup
  if ~finished
    end_workers(setdiff(worker_processes(), held.before));
  end
end_unwind_protect
end

function end_workers(pids)
for pid = pids
  kill(pid, 9);
  waitpid(pid);
end
end

function before = living_workers()
% The workers alive now; those an earlier interrupt left unreaped are reaped.
[before, dead] = worker_processes();
for pid = before(logical(dead))
  waitpid(pid);
end
before = before(~dead);
end

function [available, loaded] = load_parallel_package()
% loaded: the packages loaded here (parallel, and struct, which it needs),
% to be unloaded at the end.
loaded = {};
available = exist('parcellfun') == 2; %#ok<EXIST>
if available
  return;
end
before = loaded_packages();
try
  pkg('load', 'parallel');
catch
end
available = exist('parcellfun') == 2; %#ok<EXIST>
loaded = setdiff(loaded_packages(), before);
end

function names = loaded_packages()
list = pkg('list');
names = {};
for k = 1:numel(list)
  if list{k}.loaded
    names{end + 1} = list{k}.name; %#ok<AGROW>
  end
end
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
