function checkpoint = checkpoint_option(options, settings)
% [] for no checkpoint, or the file to keep the call's state in and how
% often to write it. A vectorised fun advances its starts together, in one
% state that is not kept: that pair is refused.
checkpoint = [];
interval = 10;
if isfield(options, 'CheckpointInterval')
  interval = options.CheckpointInterval;
  if ~is_real_number(interval) || ~(interval >= 0) || isnan(interval)
    fail('tarvomin:badCheckpointInterval', ['option CheckpointInterval must be a number of ' ...
      'seconds, 0 or more, not %s'], describe(interval));
  end
  interval = double(interval);
end
if ~isfield(options, 'CheckpointFile')
  return;
end
file = options.CheckpointFile;
if isa(file, 'string') && isscalar(file)
  file = char(file);
end
if ~ischar(file) || ~(isrow(file) || isempty(file)) || any(file == 0)
  fail('tarvomin:badCheckpointFile', 'option CheckpointFile must be a file name, a char row, not %s', ...
    describe(file));
end
if isempty(file)
  return;
end
if settings.use_vectorized
  fail('tarvomin:checkpointVectorized', ['option CheckpointFile cannot be used with ' ...
    'UseVectorized: the starts in step keep no checkpoint; leave one of them out']);
end
checkpoint = struct('file', file, 'interval', interval);
end
