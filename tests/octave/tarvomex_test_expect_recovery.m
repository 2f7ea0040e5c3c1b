function tarvomex_test_expect_recovery(after)
% After a failed call, a correct call in the same session must give exactly
% the reference result: a failure may leave nothing behind.
global tarvomex_test_reference
tarvomex_test_objective(@tarvomex_test_sphere);
args = tarvomex_test_base_args();
[cost, point, evaluations] = tarvomex(args{:});
record = tarvomex_test_record();
got = struct('cost', cost, 'point', point, 'evaluations', evaluations, 'calls', record.calls);
if ~isequal(got, tarvomex_test_reference)
  error('the call after %s gave cost %.17g, %d evaluations (%d calls), point %s; expected cost %.17g, %d evaluations, point %s', ...
    after, cost, evaluations, record.calls, mat2str(point, 17), tarvomex_test_reference.cost, ...
    tarvomex_test_reference.evaluations, mat2str(tarvomex_test_reference.point, 17));
end
end
