function [cost, point, evaluations, record] = tarvomex_test_call(fn, args)
% Calls tarvomex with objective1 doing fn and checks what holds for every
% successful call: the count reported is the number of objective1 calls, and
% every point handed over was a real double column of N values.
tarvomex_test_objective(fn);
[cost, point, evaluations] = tarvomex(args{:});
record = tarvomex_test_record();
assert(isa(evaluations, 'double') && isequal(size(evaluations), [1 1]) && isreal(evaluations), ...
  'result 3 is a %s of size %s, not a real 1-by-1 double', class(evaluations), mat2str(size(evaluations)));
assert(isa(cost, 'double') && isequal(size(cost), [1 1]) && isreal(cost), ...
  'result 1 is a %s of size %s, not a real 1-by-1 double', class(cost), mat2str(size(cost)));
assert(evaluations == record.calls, 'result 3 is %d but objective1 was called %d times', ...
  evaluations, record.calls);
assert(isempty(record.input_faults), 'objective1 was handed a wrong point: %s', ...
  strjoin(record.input_faults, '; '));
end
