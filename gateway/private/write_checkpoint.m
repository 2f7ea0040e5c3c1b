function write_checkpoint(call, settings, lb, trial)
% The call's state into its checkpoint file: written in full beside it
% (file.part), read back, flushed to disk and renamed over it, so that the
% file is at every moment the previous checkpoint or this one; the lock
% beside it (file.lock) keeps other processes from writing it. A file that
% cannot be written stops the call: the previous checkpoint stays, and the
% .part is removed. A 'trial' only writes and reads back the .part, and
% removes it.
file = settings.checkpoint.file;
part = [file '.part'];
contents = struct('format', 'tarvomin checkpoint', 'version', CHECKPOINT_VERSION());
[contents.x, contents.fval, contents.funcCount] = best_so_far(call, lb);
contents.finished = strcmp(call.phase, 'done');
contents.problem = call.problem;
contents.state = rmfield(call, {'problem', 'resumed', 'resumedFuncCount'});
% Read back last: a file cut short (a full disk, which the host's save
% does not report) has no such field.
contents.complete = true;
take_checkpoint_lock(file);
[handle, reason] = fopen(part, 'w');
if handle < 0
  fail('tarvomin:checkpointUnwritable', 'cannot write the checkpoint file ''%s'': %s: %s', file, ...
    part, reason);
end
fclose(handle);
try
  save_contents(part, contents);
catch failure
  remove_part(part);
  fail('tarvomin:checkpointUnwritable', 'cannot write the checkpoint file ''%s'': %s', file, ...
    failure.message);
end
try
  back = load(part, '-mat', 'complete');
  written = isfield(back, 'complete') && isequal(back.complete, true);
catch
  written = false;
end
if ~written
  remove_part(part);
  fail('tarvomin:checkpointUnwritable', ['cannot write the checkpoint file ''%s'': %s was not ' ...
    'written in full (is the disk full?)'], file, part);
end
if nargin > 3 && strcmp(trial, 'trial')
  remove_part(part);
  return;
end
try
  tarvomin_mex('commit', part, file);
catch failure
  remove_part(part);
  raise_as_tarvomin(failure);
end
checkpoint_timer('restart');
end

function save_contents(part, contents) %#ok<INUSD>
% MAT-file version 7, which both hosts load; each field a variable.
if exist('OCTAVE_VERSION', 'builtin')
  save('-v7', part, '-struct', 'contents');
else
  save(part, '-struct', 'contents', '-v7');
end
end

function remove_part(part)
if exist(part, 'file') == 2
  delete(part);
end
end
