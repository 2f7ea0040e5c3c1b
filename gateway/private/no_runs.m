function runs = no_runs()
% The starts' results before any start has ended: one per start, in seed
% order, as run_starts gives them.
runs = struct('seed', {}, 'fval', {}, 'x', {}, 'funccount', {}, 'iterations', {}, 'reason', {});
end
