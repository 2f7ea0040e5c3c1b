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
    ~isfield(contents, 'state') || ~isstruct(contents.problem) || ~isscalar(contents.problem)
  refuse(file, 'is damaged: its state is incomplete');
end
check_fingerprint(file, contents.problem, problem);
if ~is_state(contents.state, problem.size)
  refuse(file, 'is damaged: its state is incomplete or of the wrong kind');
end
state = contents.state;
if isempty(state.runs)
  state.runs = no_runs();
end
end

function yes = is_state(state, shape)
% Every piece of the record, of the kind and size the call uses, so that a
% damaged or edited file is refused here rather than failing later.
yes = isstruct(state) && isscalar(state) && ...
  all(isfield(state, {'known', 'runs', 'current', 'phase', 'finish', 'result'})) && ...
  ischar(state.phase) && any(strcmp(state.phase, {'search', 'finish', 'done'})) && ...
  (isempty(state.known) || is_record(state.known, {'x', 'fval', 'funccount', 'reason'}, shape)) && ...
  (isempty(state.runs) || (is_record(state.runs, fieldnames(no_runs()), shape, true) && ...
    all(ismember([state.runs.reason], [0 1])))) && ...
  (isempty(state.current) || (is_record(state.current, {'seed', 'counts', 'x', 'fval'}, shape) && ...
    isfield(state.current, 'bytes') && isa(state.current.bytes, 'uint8') && ...
    isfield(state.current, 'recordPoint') && isa(state.current.recordPoint, 'double') && ...
    numel(state.current.counts) == 4)) && ...
  (isempty(state.finish) || (is_record(state.finish, {'x', 'fval', 'count', 'runs', 'phases', ...
    'seed'}, shape) && all(isfield(state.finish, {'reached', 'message', 'timed_out'})))) && ...
  (~strcmp(state.phase, 'done') || (is_record(state.result, {'x', 'fval', 'exitflag'}, shape) && ...
    isfield(state.result, 'output') && isstruct(state.result.output) && ...
    all(isfield(state.result.output, {'funcCount', 'iterations'})) && ...
    isfield(state.result, 'message') && ischar(state.result.message)));
end

function yes = is_record(record, names, shape, many)
% A struct with real double fields: x of the points' shape, the others
% scalars (counts the fourth of a start's state).
yes = isstruct(record) && (isscalar(record) || (nargin > 3 && many)) && all(isfield(record, names));
for k = 1:numel(record)
  for i = 1:numel(names)
    if ~yes
      return;
    end
    value = record(k).(names{i});
    yes = isa(value, 'double') && isreal(value) && ~issparse(value);
    if strcmp(names{i}, 'x')
      yes = yes && isequal(size(value), shape);
    elseif ~strcmp(names{i}, 'counts')
      yes = yes && isscalar(value);
    end
  end
end
end

function refuse(file, why)
fail('tarvomin:badCheckpoint', 'checkpoint file ''%s'' %s', file, why);
end
