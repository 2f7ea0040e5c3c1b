function file = start_checkpoint_file(file, seed)
% The checkpoint that a parallel worker keeps for its start, beside the
% call's own.
file = sprintf('%s.seed%d', file, seed);
end
