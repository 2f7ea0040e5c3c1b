function tarvomex_test_expect_refusal(what, fn, identifier, pattern)
% A refused call: fn fails with identifier (and a message matching pattern,
% when given) before objective1 runs, and the next call works normally.
tarvomex_test_objective(@tarvomex_test_sphere);
try
  tarvomex_test_expect_error(fn, identifier, pattern);
catch err
  error('%s: %s', what, err.message);
end
record = tarvomex_test_record();
assert(record.calls == 0, '%s: objective1 ran %d times before the refusal', what, record.calls);
tarvomex_test_expect_recovery(what);
end
