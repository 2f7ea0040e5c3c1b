function [run, boundary] = run_one(fun, lb, ub, settings, seed, max_time, progress, each_cycle, ...
                                   show_iter, keeper)
% One search. With a keeper (a checkpoint), the search goes on from
% keeper.saved when that is a cycle boundary's state, hands its state to
% keeper.writer at cycle boundaries once keeper.first_due seconds have
% passed and then every CheckpointInterval, and returns the state of its
% latest boundary ([] when it passed none).
boundary = [];
try
  if nargin < 10 || isempty(keeper)
    [fval, x, funccount, iterations, reason] = tarvomin_mex(fun, lb, ub, settings.resolution, ...
      settings.refinement_cycles, settings.subdomain_cycles, seed, settings.objective_limit, ...
      max_time, progress, each_cycle, show_iter, settings.search_evaluations);
  else
    saved = struct('bytes', [], 'counts', [], 'recordPoint', []);
    if isstruct(keeper.saved)
      saved = keeper.saved;
    end
    [fval, x, funccount, iterations, reason, bytes, counts, point] = tarvomin_mex('resumable', ...
      fun, lb, ub, settings.resolution, settings.refinement_cycles, settings.subdomain_cycles, ...
      seed, settings.objective_limit, max_time, progress, each_cycle, show_iter, ...
      settings.search_evaluations, settings.checkpoint.interval, keeper.first_due, ...
      keeper.writer, double(saved.bytes), saved.counts, saved.recordPoint);
    if ~isempty(bytes)
      % Its best so far for the file's plain fields: the best evaluated.
      boundary = boundary_state(seed, bytes, counts, point, x, fval);
    end
  end
catch failure
  if nargin >= 10 && isstruct(keeper) && isstruct(keeper.saved) && ...
      any(strcmp(failure.identifier, {'tarvomin:badCheckpoint', 'tarvomin:privateInputs'}))
    % The saved state is the file's; the inputs are otherwise tarvomin's own.
    why = regexprep(failure.message, '^tarvomin_mex: ', '');
    if strcmp(failure.identifier, 'tarvomin:privateInputs')
      why = 'its search state is damaged';
    end
    fail('tarvomin:badCheckpoint', 'checkpoint file ''%s'' cannot be resumed: %s', ...
      settings.checkpoint.file, why);
  end
  raise_as_tarvomin(failure);
end
run = struct('seed', seed, 'fval', fval, 'x', x, 'funccount', funccount, ...
             'iterations', iterations, 'reason', reason);
end
