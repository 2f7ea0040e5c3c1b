function test_tarvomex_bad_input_matrix()
% Every way a call can be refused or fail, one row each, checked by its
% error identifier and followed in the same session by a correct call that
% must give the reference result. The identifiers come from the gateway's
% own table, so a new one cannot be added without a row here.
tarvomex_test_setup();
rejected = rejected_inputs();
failing = failing_objectives();
tarvomex_test_run('tarvomex bad-input matrix', {
  'each rejected input, then a correct call', @() run_rejected(rejected)
  'each failing objective1, then a correct call', @() run_failing(failing)
  'every identifier of the gateway has a row', @() every_identifier_covered([rejected(:, 1); failing(:, 1)])
});
end

function rows = rejected_inputs()
% Rows of {identifier, number of results, inputs}: one valid call (three
% variables) with one thing wrong.
v = {[-1 -1 -1], [1 1 1], [1e-3 1e-3 1e-3], 3, 2, 5, -Inf};
with = @(k, value) [v(1:k - 1), {value}, v(k + 1:end)];
rows = {
  'tarvomex:inputCount',      1, {}
  'tarvomex:inputCount',      1, v(1:6)
  'tarvomex:inputCount',      3, [v, {1}]
  'tarvomex:outputCount',     4, v
  'tarvomex:notRealDouble',   1, with(1, single(v{1}))
  'tarvomex:notRealDouble',   1, with(2, [1 1 1] + 1i)
  'tarvomex:notRealDouble',   1, with(3, sparse(v{3}))
  'tarvomex:notRealDouble',   1, with(1, 'abc')
  'tarvomex:emptyBounds',     1, with(1, zeros(0, 3))
  'tarvomex:emptyBounds',     1, with(1, [])
  'tarvomex:tooFewValues',    1, with(2, [1 1])
  'tarvomex:tooFewValues',    1, with(3, zeros(1, 0))
  'tarvomex:nonFiniteBound',  1, with(1, [-1 NaN -1])
  'tarvomex:nonFiniteBound',  1, with(2, [1 1 Inf])
  'tarvomex:nonFiniteBound',  1, with(1, [-Inf -1 -1])
  'tarvomex:rangeOverflow',   1, [{[-1 -1 -realmax], [1 1 realmax]}, v(3:end)]
  'tarvomex:rangeOverflow',   1, [{[-1 -1 0], [1 1 1e308]}, v(3:end)]
  'tarvomex:notScalar',       1, with(4, [3 3])
  'tarvomex:notScalar',       1, with(5, [])
  'tarvomex:notScalar',       1, with(6, true)
  'tarvomex:notScalar',       1, with(7, {0})
  'tarvomex:notScalar',       1, with(7, 1 + 2i)
  'tarvomex:nanScalar',       1, with(4, NaN)
  'tarvomex:nanScalar',       1, with(5, NaN)
  'tarvomex:nanScalar',       1, with(6, NaN)
  'tarvomex:seedRange',       1, with(6, 2^31)
  'tarvomex:seedRange',       1, with(6, -Inf)
};
end

function run_rejected(rows)
for i = 1:size(rows, 1)
  [identifier, results, inputs] = rows{i, :};
  what = sprintf('row %d (%s, %d inputs, %d results)', i, identifier, numel(inputs), results);
  tarvomex_test_expect_refusal(what, @() call_with(results, inputs), identifier, '');
end
end

function call_with(results, inputs)
out = cell(1, results);
[out{:}] = tarvomex(inputs{:});
end

function rows = failing_objectives()
% Rows of {identifier, message pattern, what objective1 does}. Errors keep
% objective1's own identifier, and none when it gave none (so does Octave's
% error for a missing function); the 'missing' row takes the fixture off the
% path instead.
rows = {
  'my:own:id',                     'failed at call 3',    @(x) tarvomex_test_fail_at(x, 3, 'my:own:id', 'failed at call 3')
  '',                              'no identifier given', @(x) tarvomex_test_fail_at(x, 1, 'no identifier given')
  '',                              'objective1',          'missing'
  'tarvomex:badObjectiveResult',   'empty',               @(x) []
  'tarvomex:badObjectiveResult',   'empty',               @(x) zeros(0, 3)
  'tarvomex:badObjectiveResult',   'char',                @(x) 'abc'
  'tarvomex:badObjectiveResult',   'cell',                @(x) {tarvomex_test_sphere(x)}
  'tarvomex:badObjectiveResult',   'returned a complex double value', @(x) sum((x - 0.1) .^ 2) + 5i
  'tarvomex:badObjectiveResult',   'returned a 1-by-2 complex double array', @(x) [1, 2i]
  'tarvomex:objectiveNoResult',    'objective1',          'none'
  'tarvomex:nestedCall',           'objective1',          @nested_tarvomex
};
end

function f = nested_tarvomex(x)
args = tarvomex_test_base_args();
f = tarvomex(args{:});
end

function run_failing(rows)
args = tarvomex_test_base_args();
fixture = fileparts(which('objective1'));
for i = 1:size(rows, 1)
  [identifier, pattern, behaviour] = rows{i, :};
  what = sprintf('row %d (%s)', i, identifier);
  if strcmp(behaviour, 'missing')
    rmpath(fixture);
    restore = onCleanup(@() addpath(fixture));
    tarvomex_test_objective(@tarvomex_test_sphere);
  else
    tarvomex_test_objective(behaviour);
  end
  try
    err = tarvomex_test_expect_error(@() tarvomex(args{:}), '', pattern);
  catch failure
    error('%s: %s', what, failure.message);
  end
  % An empty expected identifier is checked too: the error must have none.
  assert(strcmp(err.identifier, identifier), '%s: identifier "%s" (message "%s")', ...
    what, err.identifier, err.message);
  if strcmp(behaviour, 'missing')
    clear restore;
  end
  tarvomex_test_expect_recovery(what);
end
end

function every_identifier_covered(covered)
% Two cannot arise in this host: more than 2^31 - 1 variables need a lower
% bound of over 16 GB, and the objectiveFailed wrapper is the MATLAB build's.
unreachable = {'tarvomex:tooManyVariables', 'tarvomex:objectiveFailed'};
here = fileparts(mfilename('fullpath'));
table = fullfile(here, '..', '..', 'gateway', 'error_ids.h');
assert(exist(table, 'file') == 2, 'no identifier table at %s', table);
identifiers = unique(regexp(fileread(table), 'tarvomex:\w+', 'match'));
assert(numel(identifiers) >= 10, 'only %d identifiers read from %s', numel(identifiers), table);
missing = setdiff(identifiers, [covered(:)', unreachable]);
assert(isempty(missing), 'identifiers without a row: %s', strjoin(missing, ', '));
end
