function result = start_in_worker(fun, lb, ub, one_start, seed, deadline, parent)
% One start in a parallel worker: tarvomin itself with the start's seed, in
% what is left of the call's time. An error comes back as data, so that the
% caller can raise it as fun raised it (parcellfun's own error report names
% the worker's latest error, which need not be this one). The worker ends
% at its next cost once its session has died (end_if_orphaned, parent the
% session's process id; [] for none).
result = struct('x', [], 'fval', NaN, 'exitflag', NaN, 'output', [], 'error', []);
if isfield(one_start, 'CheckpointFile')
  % Each start keeps a checkpoint of its own, beside the call's.
  one_start.CheckpointFile = start_checkpoint_file(one_start.CheckpointFile, seed);
end
if ~isempty(parent)
  one_point = fun;
  fun = @(x) orphan_checked(one_point, x, parent);
end
try
  [result.x, result.fval, result.exitflag, result.output] = tarvomin(fun, lb, ub, one_start, ...
    'Seed', seed, 'MaxTime', max(deadline - seconds_now(), realmin));
catch failure
  result.error = struct('message', failure.message, 'identifier', failure.identifier, ...
    'stack', failure.stack);
end
end

function f = orphan_checked(fun, x, parent)
end_if_orphaned(parent);
f = fun(x);
end
