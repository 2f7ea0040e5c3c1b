function test_tarvomex_errors()
% Argument errors: each bad call is rejected with its identifier and a
% message naming the input, before objective1 is ever called, and the next
% correct call still gives the reference result.
tarvomex_test_setup();
tarvomex_test_run('tarvomex argument errors', {
  'wrong number of inputs or results', @argument_counts
  'inputs 1 to 3 must be real full double arrays', @not_real_double
  'inputs 2 and 3 must hold N values', @too_few_values
  'the first N bounds must be finite', @non_finite_bounds
  'values after the first N are not read', @values_after_n
  'a range that overflows is rejected', @range_overflow
  'input 1 must not be empty', @empty_bounds
  'inputs 4 to 7 must be real numeric scalars', @not_scalar
  'inputs 4 to 6 must not be NaN', @nan_scalar
  'the seed must fit an int32', @seed_range
});
end

function args = valid_with(varargin)
% The valid call of these tests with some inputs replaced: pairs of input
% number and value.
args = {[-1 -1 -1], [1 1 1], [1e-3 1e-3 1e-3], 3, 2, 5, -Inf};
for i = 1:2:numel(varargin)
  args{varargin{i}} = varargin{i + 1};
end
end

function expect_rejected(cases)
% Rows of {inputs, identifier, number of the input the message must name
% (a regular expression)}.
for i = 1:size(cases, 1)
  [args, identifier, input] = cases{i, :};
  what = sprintf('%s with inputs %s', identifier, describe(args));
  tarvomex_test_expect_refusal(what, @() tarvomex(args{:}), identifier, ['(?i)input ' input '(?![0-9])']);
end
end

function text = describe(args)
parts = cell(1, numel(args));
for i = 1:numel(args)
  value = args{i};
  if ischar(value)
    parts{i} = ['''' value ''''];
  elseif (isnumeric(value) || islogical(value)) && numel(value) <= 8 && ~issparse(value)
    parts{i} = mat2str(value);
    if ~isa(value, 'double')
      parts{i} = sprintf('%s(%s)', class(value), parts{i});
    end
  else
    parts{i} = sprintf('<%s %s>', class(value), mat2str(size(value)));
  end
end
text = ['(' strjoin(parts, ', ') ')'];
end

function expect_same(args, same_as, what)
% args must be accepted and behave exactly like same_as.
[c1, p1, e1] = tarvomex_test_call(@tarvomex_test_sphere, args);
[c2, p2, e2] = tarvomex_test_call(@tarvomex_test_sphere, same_as);
assert(isequal({c1, p1, e1}, {c2, p2, e2}), ...
  '%s: cost %.17g point %s (%d evaluations), expected cost %.17g point %s (%d)', ...
  what, c1, mat2str(p1, 17), e1, c2, mat2str(p2, 17), e2);
end

function argument_counts()
% Counts are checked first and their messages are fixed texts.
args = valid_with();
cases = {
  % inputs             results  message
  {},                  1,       'Seven inputs required'
  args(1:6),           1,       'Seven inputs required'
  [args, {1}],         1,       'Seven inputs required'
  args(1),             0,       'Seven inputs required'
  args,                4,       'Too many output arguments'
  args,                5,       'Too many output arguments'
  [args, {1}],         4,       'Seven inputs required'
  {1, 2, 3, 4, 5, 6},  3,       'Seven inputs required'
};
for i = 1:size(cases, 1)
  [inputs, results, message] = cases{i, :};
  tarvomex_test_objective(@tarvomex_test_sphere);
  err = tarvomex_test_expect_error(@() call_with_results(results, inputs), '', '');
  assert(strcmp(err.message, ['tarvomex: ' message]), ...
    '%d inputs, %d results: message "%s", expected "tarvomex: %s"', ...
    numel(inputs), results, err.message, message);
  record = tarvomex_test_record();
  assert(record.calls == 0, '%d inputs, %d results: objective1 was called', numel(inputs), results);
  tarvomex_test_expect_recovery(sprintf('%d inputs and %d results', numel(inputs), results));
end
end

function call_with_results(count, inputs)
results = cell(1, count);
if count == 0
  tarvomex(inputs{:});
else
  [results{:}] = tarvomex(inputs{:});
end
end

function not_real_double()
cases = cell(0, 3);
for k = 1:3
  good = valid_with();
  good = good{k};
  bad = {single(good), int32(good), good + 0.5i, sparse(good), 'abc', {good(1), good(2), good(3)}, ...
         true(1, 3), struct('value', good), uint8([1 2 3]), int8([-1 -1 -1])};
  for j = 1:numel(bad)
    cases(end + 1, :) = {valid_with(k, bad{j}), 'tarvomex:notRealDouble', num2str(k)};
  end
end
expect_rejected(cases);
end

function too_few_values()
% N = 3 here: inputs 2 and 3 must hold at least three values.
expect_rejected({
  valid_with(2, [1 1]),              'tarvomex:tooFewValues', '2'
  valid_with(2, []),                 'tarvomex:tooFewValues', '2'
  valid_with(2, zeros(1, 0)),        'tarvomex:tooFewValues', '2'
  valid_with(3, 1e-3),               'tarvomex:tooFewValues', '3'
  valid_with(3, [1e-3; 1e-3]),       'tarvomex:tooFewValues', '3'
  valid_with(3, []),                 'tarvomex:tooFewValues', '3'
  valid_with(1, [-1; -1; -1; -1], 2, [1 1 1]), 'tarvomex:tooFewValues', '2'
  valid_with(1, zeros(4, 2), 2, ones(4, 1), 3, [1 1 1] * 1e-3), 'tarvomex:tooFewValues', '3'
});
end

function non_finite_bounds()
cases = cell(0, 3);
for value = [NaN, Inf, -Inf]
  for position = [1 3]
    lower = [-1 -1 -1];
    upper = [1 1 1];
    lower(position) = value;
    upper(4 - position) = value;
    cases(end + 1, :) = {valid_with(1, lower), 'tarvomex:nonFiniteBound', '1'};
    cases(end + 1, :) = {valid_with(2, upper), 'tarvomex:nonFiniteBound', '2'};
  end
end
% The N of a 2-by-3 lower bound is 2: a NaN in its second element counts.
cases(end + 1, :) = {valid_with(1, [-1 -1 -1; NaN -1 -1], 2, [1 1], 3, [1 1] * 1e-3), ...
                     'tarvomex:nonFiniteBound', '1'};
expect_rejected(cases);
end

function values_after_n()
% Only the first N values of inputs 1 to 3 are used, whatever follows.
short = valid_with(1, [-1 -1], 2, [1 1], 3, [1e-3 1e-3]);
expect_same(valid_with(1, [-1 -1], 2, [1 1 NaN], 3, [1e-3 1e-3]), short, 'upper [1 1 NaN]');
expect_same(valid_with(1, [-1 -1], 2, [1; 1; Inf; -Inf], 3, [1e-3 1e-3 NaN]), short, ...
  'extra non-finite upper bounds and resolutions');
[~, point] = tarvomex_test_call(@tarvomex_test_sphere, ...
  valid_with(1, [-1 NaN Inf; -1 5 -Inf], 2, [1 1], 3, [1e-3 1e-3]));
assert(isequal(size(point), [2 3]) && all(point(3:end) == 0), ...
  'a 2-by-3 lower bound with non-finite values after the first two gave point %s', mat2str(point));
end

function range_overflow()
% Each bound is finite but upper - lower overflows, or is too wide to refine.
expect_rejected({
  valid_with(1, [-1e308 -1 -1], 2, [1e308 1 1]),       'tarvomex:rangeOverflow', '[12]'
  valid_with(1, [-1 -1 -realmax], 2, [1 1 realmax]),   'tarvomex:rangeOverflow', '[12]'
  valid_with(1, [0 -1 -1], 2, [1e308 1 1]),            'tarvomex:rangeOverflow', '[12]'
});
end

function empty_bounds()
expect_rejected({
  valid_with(1, zeros(0, 3)),   'tarvomex:emptyBounds', '1'
  valid_with(1, zeros(1, 0)),   'tarvomex:emptyBounds', '1'
  valid_with(1, []),            'tarvomex:emptyBounds', '1'
  valid_with(1, zeros(3, 0)),   'tarvomex:emptyBounds', '1'
});
end

function not_scalar()
cases = cell(0, 3);
for k = 4:7
  bad = {[], zeros(1, 0), [1 2], [1; 2], 2 + 1i, 'a', {2}, true, struct('value', 2)};
  for j = 1:numel(bad)
    cases(end + 1, :) = {valid_with(k, bad{j}), 'tarvomex:notScalar', num2str(k)};
  end
end
expect_rejected(cases);
% Numeric scalars of other classes are plain numbers.
expect_same(valid_with(4, int32(3), 5, single(2), 6, int8(5), 7, single(-Inf)), valid_with(), ...
  'int32, single and int8 scalars');
end

function nan_scalar()
expect_rejected({
  valid_with(4, NaN),   'tarvomex:nanScalar', '4'
  valid_with(5, NaN),   'tarvomex:nanScalar', '5'
  valid_with(6, NaN),   'tarvomex:nanScalar', '6'
});
end

function seed_range()
expect_rejected({
  valid_with(6, 2^31),        'tarvomex:seedRange', '6'
  valid_with(6, -2^31 - 1),   'tarvomex:seedRange', '6'
  valid_with(6, Inf),         'tarvomex:seedRange', '6'
  valid_with(6, -Inf),        'tarvomex:seedRange', '6'
  valid_with(6, 1e20),        'tarvomex:seedRange', '6'
});
% The ends of the range are valid seeds.
for seed = [2^31 - 1, -2^31]
  [~, ~, evaluations] = tarvomex_test_call(@tarvomex_test_sphere, valid_with(6, seed));
  assert(evaluations == 12, 'seed %d: %d evaluations, expected 12', seed, evaluations);
end
end
