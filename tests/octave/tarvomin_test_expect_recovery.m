function tarvomin_test_expect_recovery(after)
% After a failed call, a correct call in the same session must give exactly
% the reference result: a failure may leave nothing behind.
global tarvomin_test_reference
got = tarvomin_test_reference_call();
if ~isequal(got, tarvomin_test_reference)
  error('the call after %s gave cost %.17g at %s (%d evaluations, exit flag %d); expected cost %.17g at %s (%d, %d)', ...
    after, got.fval, mat2str(got.x, 17), got.output.funcCount, got.exitflag, ...
    tarvomin_test_reference.fval, mat2str(tarvomin_test_reference.x, 17), ...
    tarvomin_test_reference.output.funcCount, tarvomin_test_reference.exitflag);
end
end
