function test_tarvomex_objective()
% The objective1 contract as tarvomex uses it: what objective1 is handed,
% what counts as its cost, and how its failures end a call without leaving
% anything behind for the next one.
tarvomex_test_setup();
tarvomex_test_run('tarvomex objective1', {
  'objective1 is handed an N-by-1 double column inside the box', @handed_columns
  'the first element of a numeric result is the cost', @first_element
  'numeric results of other classes are costs', @other_numeric_classes
  'an error in objective1 ends the call with that error', @objective_errors
  'an error without identifier reaches the caller as it was raised', @anonymous_objective_errors
  'a missing objective1 fails the call', @missing_objective
  'a result that is not a number fails the call', @bad_results
  'objective1 giving no result fails the call', @no_result
  'tarvomex called from inside objective1 is refused', @nested_call
});
end

function handed_columns()
% tarvomex_test_call already checks class, realness and column shape of
% every point; here the row count and the box are checked too.
cases = {
  % lower                 upper
  0.5,                    0.75
  [-3 10],                [-2 11]
  [-1; -1; -1],           [1 1 1]
  [0 0 0 0 0 0; 1 1 1 1 1 1], [2 3]
  -[1 2 3 4 5 6],         [1 2 3 4 5 6]
};
for i = 1:size(cases, 1)
  [lower, upper] = cases{i, :};
  n = numel(upper);
  [~, ~, evaluations, record] = tarvomex_test_call(@tarvomex_test_sphere, ...
    {lower, upper, ones(1, n) * 1e-4, 4, 3, 21, -Inf});
  assert(evaluations == 24, 'lower %s: %d evaluations, expected 24', mat2str(lower), evaluations);
  for j = 1:numel(record.inputs)
    x = record.inputs{j};
    assert(isequal(size(x), [n 1]), 'lower %s: call %d got a %s array', mat2str(lower), j, mat2str(size(x)));
    assert(all(x >= reshape(lower(1:n), [], 1) & x <= upper(:)), 'lower %s: call %d got %s outside the box', ...
      mat2str(lower), j, mat2str(x', 17));
  end
end
end

function first_element()
% Any numeric array: its first element in data order is the cost, the rest
% is ignored, so these all run exactly like the scalar objective.
global tarvomex_test_reference
shapes = {
  @(x) [tarvomex_test_sphere(x); 99; -1e9]
  @(x) [tarvomex_test_sphere(x), -Inf, NaN]
  @(x) [tarvomex_test_sphere(x), -1e9; -1e9, -1e9]
  @(x) repmat(tarvomex_test_sphere(x), [2 2 2])
};
args = tarvomex_test_base_args();
for i = 1:numel(shapes)
  [cost, point, evaluations] = tarvomex_test_call(shapes{i}, args);
  assert(isequal({cost, point, evaluations}, {tarvomex_test_reference.cost, ...
    tarvomex_test_reference.point, tarvomex_test_reference.evaluations}), ...
    '%s: cost %.17g point %s, expected cost %.17g point %s', func2str(shapes{i}), cost, ...
    mat2str(point, 17), tarvomex_test_reference.cost, mat2str(tarvomex_test_reference.point, 17));
end
end

function other_numeric_classes()
% single and integer results are converted to double.
kinds = {@(x) single(tarvomex_test_sphere(x)), @(x) int32(100 * tarvomex_test_sphere(x)), ...
         @(x) uint16(100 * tarvomex_test_sphere(x))};
args = tarvomex_test_base_args();
for i = 1:numel(kinds)
  [cost, ~, ~, record] = tarvomex_test_call(kinds{i}, args);
  assert(ismember(cost, record.costs) && cost <= min(record.costs(1:2)), ...
    '%s: cost %.17g is not one of the results or is worse than the first batch', func2str(kinds{i}), cost);
end
end

function f = nonconformant(x)
f = [1 2 3] * x(1:2);
end

function objective_errors()
% Raised at the first, a middle and the last evaluation: the call fails
% with objective1's own message and identifier.
expect_objective_errors({
  % fails at  error arguments                        identifier        message
  1,   {'my:id', 'boom 42'},                         'my:id',          'boom 42'
  5,   {'my:id', 'boom 42'},                         'my:id',          'boom 42'
  30,  {'deep:inside:id', 'late %s', 'failure'},     'deep:inside:id', 'late failure'
});
% An error raised by Octave itself inside objective1 keeps its identifier.
args = tarvomex_test_base_args();
tarvomex_test_objective(@nonconformant);
probe = '';
try
  nonconformant([1; 2]);
catch err
  probe = err;
end
tarvomex_test_expect_error(@() tarvomex(args{:}), probe.identifier, 'nonconformant');
tarvomex_test_expect_recovery('a nonconformant product in objective1');
end

function anonymous_objective_errors()
% objective1's own error passes through unchanged, so one raised without
% identifier arrives without one.
expect_objective_errors({
  1,   {'boom 42'},        '', 'boom 42'
  5,   {'boom %d', 42},    '', 'boom 42'
});
end

function expect_objective_errors(cases)
% Rows of {failing call, error arguments, identifier, message pattern}. No
% evaluation follows the failing one, and the session goes on as if the
% call had not happened.
args = tarvomex_test_base_args();
for i = 1:size(cases, 1)
  [call, raise, identifier, message] = cases{i, :};
  what = sprintf('error "%s" at call %d', message, call);
  tarvomex_test_objective(@(x) tarvomex_test_fail_at(x, call, raise{:}));
  tarvomex_test_expect_failure(what, @() tarvomex(args{:}), identifier, message, call);
end
end

function missing_objective()
here = fileparts(mfilename('fullpath'));
fixture = fullfile(here, 'fixture');
rmpath(fixture);
restore = onCleanup(@() addpath(fixture));
assert(isempty(which('objective1')), 'objective1 is still found at %s', which('objective1'));
args = tarvomex_test_base_args();
for attempt = 1:2
  tarvomex_test_expect_error(@() tarvomex(args{:}), '', 'objective1');
end
addpath(fixture);
tarvomex_test_expect_recovery('calls without any objective1');
end

function bad_results()
% Checked at every evaluation, so also after some good ones.
values = {[], zeros(1, 0), zeros(0, 3), 'abc', '', {1}, {}, true, false(2, 1), ...
          struct('cost', 1), @sin, 1 + 5i, complex(1, 0), single([1 2i])};
args = tarvomex_test_base_args();
for i = 1:numel(values)
  for call = [1 4]
    value = values{i};
    what = sprintf('a %s %s at call %d', mat2str(size(value)), class(value), call);
    tarvomex_test_objective(@(x) bad_from(x, call, value));
    tarvomex_test_expect_failure(what, @() tarvomex(args{:}), 'tarvomex:badObjectiveResult', '', call);
  end
end
end

function f = bad_from(x, call, value)
record = tarvomex_test_record();
if record.calls >= call
  f = value;
else
  f = tarvomex_test_sphere(x);
end
end

function no_result()
args = tarvomex_test_base_args();
tarvomex_test_objective('none');
tarvomex_test_expect_error(@() tarvomex(args{:}), 'tarvomex:objectiveNoResult', '');
record = tarvomex_test_record();
assert(record.calls == 1, 'objective1 was called %d times', record.calls);
tarvomex_test_expect_recovery('an objective1 giving no result');
% An objective1 declared without any output fails too.
folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() tarvomex_test_remove_folder(folder));
file = fopen(fullfile(folder, 'objective1.m'), 'w');
fprintf(file, 'function objective1(x)\nend\n');
fclose(file);
addpath(folder);
try
  tarvomex_test_expect_error(@() tarvomex(args{:}), '', '');
catch err
  rmpath(folder);
  rethrow(err);
end
rmpath(folder);
tarvomex_test_expect_recovery('an objective1 without outputs');
end

function f = nested(x, catch_it)
% Calls tarvomex from inside objective1; with catch_it the refusal is
% noted and the point is costed as usual.
global tarvomex_test_nested
args = tarvomex_test_base_args();
if catch_it
  try
    tarvomex(args{:});
    tarvomex_test_nested{end + 1} = 'accepted';
  catch err
    tarvomex_test_nested{end + 1} = err.identifier;
  end
else
  tarvomex(args{:});
end
f = tarvomex_test_sphere(x);
end

function nested_call()
global tarvomex_test_nested tarvomex_test_reference
args = tarvomex_test_base_args();
% Uncaught, the refusal ends the outer call with the same identifier.
tarvomex_test_objective(@(x) nested(x, false));
tarvomex_test_expect_error(@() tarvomex(args{:}), 'tarvomex:nestedCall', '');
record = tarvomex_test_record();
assert(record.calls == 1, 'objective1 was called %d times', record.calls);
tarvomex_test_expect_recovery('an uncaught nested call');
% Caught, every inner call is refused and the outer search is untouched.
tarvomex_test_nested = {};
[cost, point, evaluations] = tarvomex_test_call(@(x) nested(x, true), args);
refused = strcmp(tarvomex_test_nested, 'tarvomex:nestedCall');
assert(numel(refused) == 30 && all(refused), 'inner calls ended with: %s', ...
  strjoin(unique(tarvomex_test_nested), ', '));
assert(isequal({cost, point, evaluations}, {tarvomex_test_reference.cost, ...
  tarvomex_test_reference.point, tarvomex_test_reference.evaluations}), ...
  'with refused inner calls the search gave cost %.17g point %s after %d evaluations', ...
  cost, mat2str(point, 17), evaluations);
tarvomex_test_expect_recovery('caught nested calls');
end
