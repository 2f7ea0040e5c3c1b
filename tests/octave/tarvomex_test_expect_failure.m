function tarvomex_test_expect_failure(what, fn, identifier, pattern, calls)
% fn fails with identifier and a message matching pattern (each checked
% when not empty) once objective1 has run `calls` times, and the next call
% in the same session works normally.
try
  tarvomex_test_expect_error(fn, identifier, pattern);
catch err
  error('%s: %s', what, err.message);
end
record = tarvomex_test_record();
assert(record.calls == calls, '%s: objective1 ran %d times, not %d', what, record.calls, calls);
tarvomex_test_expect_recovery(what);
end
