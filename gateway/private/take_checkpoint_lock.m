function take_checkpoint_lock(file)
% Keeps a second process off the checkpoint file: its lock is taken at the
% call's first write and confirmed at each one after, so that a call whose
% lock another process holds stops before it writes.
try
  tarvomin_mex('lock', lock_file_of(file), file);
catch failure
  raise_as_tarvomin(failure);
end
end
