function f = slurm_batches_simulation(x)
% SLURM_BATCHES_SIMULATION  The example's stand-in for an expensive simulation.
%   f = slurm_batches_simulation(x) is the cost of one point x (a row of 3
%   values): a bowl with many local minima around it, lowest (0) at
%   x = [0.5 -1 2]. A real one would run a program and read its output;
%   each task of the job array calls it once, for its row of the batch.
c = [0.5 -1 2];
f = sum((x - c) .^ 2) + 2 * sum(1 - cos(3 * pi * (x - c)));
end
