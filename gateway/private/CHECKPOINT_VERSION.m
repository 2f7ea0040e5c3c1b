function version = CHECKPOINT_VERSION()
% The format of the checkpoint files this tarvomin writes, and the newest
% it reads.
version = 1;
end
