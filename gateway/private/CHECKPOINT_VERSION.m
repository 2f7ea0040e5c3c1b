function version = CHECKPOINT_VERSION()
% The format of the checkpoint files this tarvomin writes, and the newest
% it reads.
% 2: the finish kept inside its CMA-ES and its pass over the variables too.
version = 2;
end
