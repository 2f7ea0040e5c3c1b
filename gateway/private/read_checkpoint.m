function state = read_checkpoint(file, problem)
% The state kept in an existing checkpoint file of this problem, [] when
% there is no such file. A file that is not one of tarvomin's checkpoints,
% is cut short or damaged, or comes from a newer format is refused, and so
% is one written for another problem; neither is touched.
state = [];
if isfolder(file)
  refuse(file, 'is a folder, not a checkpoint');
end
if ~isfile(file)
  return;
end
try
  contents = load(file, '-mat');
catch failure
  refuse(file, sprintf(['cannot be read as a MAT-file (%s): it is not a checkpoint, or it is ' ...
    'truncated or damaged'], failure.message));
end
if ~isfield(contents, 'format') || ~isequal(contents.format, 'tarvomin checkpoint') || ...
    ~isfield(contents, 'version')
  refuse(file, 'is not a checkpoint of tarvomin');
end
version = contents.version;
if ~(is_real_scalar(version) && isnumeric(version) && version == fix(version) && version >= 1)
  refuse(file, 'is damaged: its format version is not a whole number');
end
if version > CHECKPOINT_VERSION()
  refuse(file, sprintf(['was written by a newer version of tarvomin (format %d; this one ' ...
    'reads up to %d)'], version, CHECKPOINT_VERSION()));
end
if ~isfield(contents, 'complete') || ~isfield(contents, 'problem') || ...
    ~isfield(contents, 'state') || ~isstruct(contents.problem) || ~is_state(contents.state)
  refuse(file, 'is damaged: its state is incomplete');
end
check_fingerprint(file, contents.problem, problem);
state = contents.state;
if isempty(state.runs)
  state.runs = no_runs();
end
end

function yes = is_state(state)
yes = isstruct(state) && isscalar(state) && ...
  all(isfield(state, {'known', 'runs', 'current', 'phase', 'finish', 'result'})) && ...
  any(strcmp(state.phase, {'search', 'finish', 'done'})) && ...
  (isempty(state.known) || (isstruct(state.known) && all(isfield(state.known, ...
    {'x', 'fval', 'funccount', 'reason'})))) && ...
  (isempty(state.runs) || (isstruct(state.runs) && all(isfield(state.runs, fieldnames(no_runs()))))) && ...
  (isempty(state.current) || is_boundary(state.current)) && ...
  (isempty(state.finish) || (isstruct(state.finish) && all(isfield(state.finish, ...
    {'x', 'fval', 'count', 'runs', 'reached', 'message', 'timed_out', 'phases', 'seed'})))) && ...
  (~strcmp(state.phase, 'done') || (isstruct(state.result) && ...
    all(isfield(state.result, {'x', 'fval', 'exitflag', 'output'}))));
end

function yes = is_boundary(current)
yes = isstruct(current) && isscalar(current) && ...
  all(isfield(current, {'seed', 'bytes', 'counts', 'recordPoint', 'x', 'fval'})) && ...
  isa(current.bytes, 'uint8') && isa(current.counts, 'double') && numel(current.counts) == 4;
end

function refuse(file, why)
fail('tarvomin:badCheckpoint', 'checkpoint file ''%s'' %s', file, why);
end
