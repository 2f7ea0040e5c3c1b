function checkpoint_test_refusal(name, file, identifier, named, varargin)
% The call of checkpoint_test_problem(name) on the checkpoint file, with the
% name-value pairs in varargin put over the problem's options, must fail
% with the error identifier, its message matching the regular expression
% `named` (case ignored; '' takes any message),
% and leave the file byte for byte as it was (or absent, if it was). With
% an identifier other than tarvomin:checkpointUnwritable, fun must not
% have been called: a file that cannot be resumed is refused before the
% search starts. A pair 'Bounds', {lb, ub} replaces the problem's bounds.
% Prints "REFUSED <identifier> <message>".
global checkpoint_test_calls checkpoint_test_kill_at checkpoint_test_kill_in
checkpoint_test_calls = 0;
checkpoint_test_kill_at = [];
checkpoint_test_kill_in = '';
problem = checkpoint_test_problem(name);
options = checkpoint_test_with_pairs([problem.options, {'CheckpointFile', file}], varargin);
lb = problem.lb;
ub = problem.ub;
at = find(strcmp(options(1:2:end), 'Bounds'));
if ~isempty(at)
  bounds = options{2 * at};
  lb = bounds{1};
  ub = bounds{2};
  options(2 * at - 1:2 * at) = [];
end
before = bytes_of(file);
failure = [];
try
  tarvomin(problem.fun, lb, ub, options{:});
catch failure
end
after = bytes_of(file);
if isempty(failure)
  error('checkpoint_test:notRefused', '%s: the call on %s ran to its end; expected %s', ...
        name, file, identifier);
end
if ~strcmp(failure.identifier, identifier)
  error('checkpoint_test:wrongError', '%s: the call on %s failed with "%s" (%s); expected %s', ...
        name, file, failure.message, failure.identifier, identifier);
end
if ~isempty(named) && isempty(regexpi(failure.message, named, 'once'))
  error('checkpoint_test:unnamed', '%s: the message "%s" does not name "%s"', name, ...
        failure.message, named);
end
if ~isequal(before, after)
  error('checkpoint_test:changed', '%s: the refused call changed %s (%d bytes before, %d after)', ...
        name, file, numel(before), numel(after));
end
if ~strcmp(identifier, 'tarvomin:checkpointUnwritable') && checkpoint_test_calls > 0
  error('checkpoint_test:searched', '%s: the call on %s called fun %d times before it was refused', ...
        name, file, checkpoint_test_calls);
end
printf('REFUSED %s %s\n', failure.identifier, regexprep(failure.message, '\n', ' '));
end

function bytes = bytes_of(file)
% The file's bytes; -1 when there is no such file.
bytes = -1;
fid = fopen(file, 'r');
if fid < 0, return; end
bytes = fread(fid, Inf, 'uint8=>uint8');
fclose(fid);
end
