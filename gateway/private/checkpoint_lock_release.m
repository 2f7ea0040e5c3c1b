function release = checkpoint_lock_release(settings)
% Releases the checkpoint's lock when the call ends, by an error or Ctrl-C
% too: an onCleanup that the call holds ([] without a checkpoint). A lock
% of another process is left alone.
release = [];
if ~isempty(settings.checkpoint)
  lock = lock_file_of(settings.checkpoint.file);
  release = onCleanup(@() tarvomin_mex('unlock', lock));
end
end
