function checkpoint_test_file_faults(folder, interrupted)
% Checkpoint files that must be refused, each made from `interrupted` (a
% checkpoint that a killed run of the 'serial' call left) in `folder`:
% truncated, bytes flipped in the engine's saved state and elsewhere,
% another problem or other options, a foreign MAT-file, a text file, a
% newer version, a folder that does not exist. Each is refused with its
% error and left as it was (checkpoint_test_refusal); a flip that a
% checkpoint cannot tell from its own bytes (outside what it reads) may
% resume instead, but then to the uninterrupted result. At the end the
% interrupted checkpoint itself resumes to that result. Prints a line per
% case and raises an error naming the cases that failed.
reference = describe_call('');
good = read_bytes(interrupted);
saved = load(interrupted);
[state_path, state] = engine_state(saved);
state_name = strjoin(state_path, '.');
format = format_of(good);
cases = struct('what', {}, 'make', {}, 'identifier', {}, 'accepted', {}, 'extra', {}, 'named', {});
% Truncated: nothing left, the header alone, and cut anywhere in the data.
for cut = unique([0, 1, 64, 127, 128, 136, round(numel(good) * [0.25 0.5 0.9]), numel(good) - 1])
  cases(end + 1) = one_case(sprintf('truncated to %d of %d bytes', cut, numel(good)), ...
    @(file) write_bytes(file, good(1:cut)), 'tarvomin:badCheckpoint', 'refused'); %#ok<AGROW>
end
% The engine's state, flipped inside and saved again as a good MAT-file.
for at = unique([1, 9, round(numel(state) / 2), numel(state) - 8, numel(state)])
  cases(end + 1) = one_case(sprintf('byte %d of %d of the saved state (%s) flipped', at, numel(state), ...
    state_name), @(file) save_with(file, saved, format, state_path, flip(state, at)), ...
    'tarvomin:badCheckpoint', 'refused'); %#ok<AGROW>
end
% The file's own bytes flipped: in the MAT header, in the data.
for at = unique([1, 117, 129, 200, round(numel(good) / 2), numel(good) - 3])
  cases(end + 1) = one_case(sprintf('byte %d of %d of the file flipped', at, numel(good)), ...
    @(file) write_bytes(file, flip(good, at)), 'tarvomin:badCheckpoint', ...
    'refused or same result'); %#ok<AGROW>
end
newer = saved;
newer.version = saved.version + 1;
cases(end + 1) = one_case(sprintf('version %d, one above this tarvomin''s', newer.version), ...
  @(file) save_with(file, newer, format), 'tarvomin:badCheckpoint', 'refused');
cases(end + 1) = one_case('a foreign MAT-file', @(file) save_foreign(file, format), ...
  'tarvomin:badCheckpoint', 'refused');
cases(end + 1) = one_case('a text file', @(file) write_bytes(file, uint8(sprintf('x = 1\nfval = 2\n'))), ...
  'tarvomin:badCheckpoint', 'refused');
cases(end + 1) = one_case('a MAT-file with the plain fields alone', ...
  @(file) save_with(file, plain_fields(saved), format), 'tarvomin:badCheckpoint', 'refused');
% Another problem or other options than those the file was written for.
% The message names what differs (a regular expression, case ignored).
mismatches = {
  'Seed', {'Seed', 12}, 'seed'
  'MaxFunEvals', {'MaxFunEvals', 4000}, 'maxfun'
  'RefinementCycles', {'RefinementCycles', 40}, 'refinement'
  'upper bounds', {'Bounds', {-2 * ones(1, 4), [3 3 3 4]}}, 'bound|\<ub\>|upper'
  'number of variables', {'Bounds', {-2 * ones(1, 5), 3 * ones(1, 5)}}, 'variables|dimension|bound|size'
  'Starts', {'Starts', 2}, 'starts'
  'HybridFcn', {'HybridFcn', @fminsearch}, 'hybrid'
};
for k = 1:rows(mismatches)
  cases(end + 1) = one_case(['other ', mismatches{k, 1}], @(file) write_bytes(file, good), ...
    'tarvomin:checkpointMismatch', 'refused', mismatches{k, 2}, mismatches{k, 3}); %#ok<AGROW>
end
cases(end + 1) = one_case('a folder that does not exist', @(file) [], 'tarvomin:checkpointUnwritable', ...
  'refused', {}, 'no-such-folder/checkpoint\.mat');

failed = {};
for k = 1:numel(cases)
  [what, make, identifier, accepted, extra, named] = deal(cases(k).what, cases(k).make, ...
    cases(k).identifier, cases(k).accepted, cases(k).extra, cases(k).named);
  file = fullfile(folder, sprintf('case-%d.mat', k));
  if strcmp(identifier, 'tarvomin:checkpointUnwritable')
    file = fullfile(folder, 'no-such-folder', 'checkpoint.mat');
  end
  make(file);
  try
    outcome = refused_or_resumed(file, identifier, named, extra, accepted, reference);
    printf('%-66s %s\n', what, outcome);
  catch failure
    printf('%-66s FAILED: %s\n', what, failure.message);
    failed{end + 1} = what; %#ok<AGROW>
  end
end
% The checkpoint these were made from resumes to the uninterrupted result.
copy = fullfile(folder, 'interrupted-copy.mat');
write_bytes(copy, good);
if ~strcmp(describe_call(copy), reference)
  printf('%-66s FAILED: it resumed to another result\n', 'the interrupted checkpoint itself');
  failed{end + 1} = 'the interrupted checkpoint itself';
else
  printf('%-66s resumed to the uninterrupted result\n', 'the interrupted checkpoint itself');
end
if ~isempty(failed)
  error('checkpoint_test:faults', 'failed: %s', strjoin(failed, '; '));
end
printf('FAULTS %d cases, each refused with its error, the file left as it was\n', numel(cases));
end

% A bad file's message may say what it likes (named ''); the others name
% what differs or the file.
function c = one_case(what, make, identifier, accepted, extra, named)
if nargin < 5, extra = {}; end
if nargin < 6, named = ''; end
c = struct('what', what, 'make', make, 'identifier', identifier, 'accepted', accepted, ...
           'extra', {extra}, 'named', named);
end

function outcome = refused_or_resumed(file, identifier, named, extra, accepted, reference)
if ~strcmp(accepted, 'refused or same result')
  text = evalc('checkpoint_test_refusal(''serial'', file, identifier, named, extra{:})');
  outcome = ['refused: ', strtrim(regexprep(text, '^REFUSED ', ''))];
  return;
end
% A flip outside anything the checkpoint reads may go unnoticed; then the
% call must resume to the uninterrupted result, never to another.
try
  text = evalc('checkpoint_test_refusal(''serial'', file, identifier, named, extra{:})');
  outcome = ['refused: ', strtrim(regexprep(text, '^REFUSED ', ''))];
catch failure
  if ~strcmp(failure.identifier, 'checkpoint_test:notRefused'), rethrow(failure); end
  if ~strcmp(describe_call(file), reference)
    error('checkpoint_test:wrongResume', 'the call resumed from the damaged file to another result');
  end
  outcome = 'not noticed, and resumed to the uninterrupted result';
end
end

% The 'serial' call's result, on the checkpoint file (none: '').
function text = describe_call(file)
global checkpoint_test_calls checkpoint_test_kill_at checkpoint_test_kill_in
checkpoint_test_calls = 0;
checkpoint_test_kill_at = [];
checkpoint_test_kill_in = '';
problem = checkpoint_test_problem('serial');
options = problem.options;
if ~isempty(file), options = [options, {'CheckpointFile', file}]; end
[x, fval, exitflag, output] = tarvomin(problem.fun, problem.lb, problem.ub, options{:});
if isfield(output, 'checkpoint'), output = rmfield(output, 'checkpoint'); end
text = checkpoint_test_describe({x, fval, exitflag, output});
end

% Where the engine's saved run is: of the arrays of bytes anywhere in the
% file's variables (fields of scalar structs, at any depth), the largest.
% path is the list of field names that leads to it.
function [path, bytes] = engine_state(saved)
[path, bytes] = largest_bytes(saved, {});
if isempty(path)
  error('checkpoint_test:noState', 'no array of bytes in the checkpoint (variables: %s)', ...
        strjoin(fieldnames(saved)', ', '));
end
end

function [path, bytes] = largest_bytes(value, here)
path = {};
bytes = [];
if isa(value, 'uint8')
  path = here;
  bytes = value;
elseif isstruct(value) && isscalar(value)
  names = fieldnames(value);
  for k = 1:numel(names)
    [inner, found] = largest_bytes(value.(names{k}), [here, names(k)]);
    if ~isempty(inner) && numel(found) > numel(bytes)
      path = inner;
      bytes = found;
    end
  end
end
end

function plain = plain_fields(saved)
plain = struct();
for name = {'version', 'x', 'fval', 'funcCount', 'finished'}
  plain.(name{1}) = saved.(name{1});
end
end

function bytes = flip(bytes, at)
bytes(at) = bitxor(bytes(at), uint8(255));
end

% The save option that writes a file of the same format as these bytes.
function format = format_of(bytes)
header = char(bytes(1:min(end, 128))');
if strncmp(header, 'MATLAB 5.0 MAT-file', 19)
  % A compressed first element (type 15) is what -v7 writes.
  format = '-v6';
  if numel(bytes) >= 132 && typecast(bytes(129:132)', 'uint32') == 15, format = '-v7'; end
elseif strncmp(header, [char(137), 'HDF'], 4)
  format = '-hdf5';
elseif strncmp(header, 'Octave-1-', 9)
  format = '-binary';
else
  format = '-text';
end
end

% Saves the fields of s, with the one at path (a list of field names) set
% to value when given.
function save_with(file, s, format, path, value)
if nargin > 3, s = setfield(s, path{:}, value); end
save(format, file, '-struct', 's');
end

function save_foreign(file, format)
measurements = magic(4);
label = 'calibration run';
save(format, file, 'measurements', 'label');
end

function bytes = read_bytes(file)
fid = fopen(file, 'r');
bytes = fread(fid, Inf, 'uint8=>uint8');
fclose(fid);
end

function write_bytes(file, bytes)
fid = fopen(file, 'w');
fwrite(fid, bytes, 'uint8');
fclose(fid);
end
