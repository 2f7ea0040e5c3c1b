function tarvomex_test_objective(fn)
% Makes fn the body of the fixture objective1 and clears its call record.
% fn is a handle taking the point column; the text 'none' makes objective1
% return no value.
global tarvomex_test_fixture
tarvomex_test_fixture = struct('fn', [], 'no_result', false, 'calls', 0, ...
  'inputs', {{}}, 'costs', zeros(1, 0), 'input_faults', {{}});
if ischar(fn) && strcmp(fn, 'none')
  tarvomex_test_fixture.no_result = true;
else
  tarvomex_test_fixture.fn = fn;
end
end
