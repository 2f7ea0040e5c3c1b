function check_fingerprint(file, saved, problem)
% The first field of the problem that the checkpoint was not written for,
% named in the error; nothing when all are the same.
% A checkpoint written before the stall rule was there ran without it.
before_stall_rule = struct('MaxStallEvaluations', Inf, 'FunctionTolerance', 0);
for name = fieldnames(before_stall_rule)'
  if ~isfield(saved, name{1})
    saved.(name{1}) = before_stall_rule.(name{1});
  end
end
names = fieldnames(problem);
for i = 1:numel(names)
  name = names{i};
  if isfield(saved, name) && isequal(saved.(name), problem.(name)) && ...
      strcmp(class(saved.(name)), class(problem.(name)))
    continue;
  end
  fail('tarvomin:checkpointMismatch', ['checkpoint file ''%s'' was written for %s; give the ' ...
    'call it was written for, or another CheckpointFile'], file, difference(saved, problem, name));
end
end

function text = difference(saved, problem, name)
labels = struct('size', 'bounds of another shape (lb)', 'lb', 'other bounds (lb)', ...
  'ub', 'other bounds (ub)', 'Resolution', 'another resolution (Resolution)', ...
  'HybridFcn', 'another local finish (HybridFcn)', ...
  'InitialPoints', 'other known points (InitialPoints)');
if isfield(labels, name)
  text = labels.(name);
elseif isfield(saved, name) && is_real_scalar(saved.(name)) && isnumeric(saved.(name))
  text = sprintf('%s %s, not %s', name, exact_text(saved.(name)), exact_text(problem.(name)));
else
  text = sprintf('another %s', name);
end
end
