function record = tarvomex_test_record()
% What the fixture objective1 saw since the last tarvomex_test_objective:
% calls, inputs (one cell per call), costs (first element of each numeric
% result) and input_faults (calls whose point was not a real double column).
global tarvomex_test_fixture
record = tarvomex_test_fixture;
end
