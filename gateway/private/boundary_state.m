function boundary = boundary_state(seed, bytes, counts, point, x, fval)
% A start's state at a cycle boundary, as a checkpoint keeps it: the
% engine's bytes, the evaluations, cycles and record of the lowest cost up
% to there, and the best point and cost so far.
boundary = struct('seed', seed, 'bytes', uint8(bytes), 'counts', counts, 'recordPoint', point, ...
  'x', x, 'fval', fval);
end
