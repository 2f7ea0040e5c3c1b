function tarvomex_test_expect_refusal(what, fn, identifier, pattern)
% A refused call: fn fails with identifier (and a message matching pattern,
% when given) before objective1 runs, and the next call works normally.
tarvomex_test_objective(@tarvomex_test_sphere);
tarvomex_test_expect_failure(what, fn, identifier, pattern, 0);
end
