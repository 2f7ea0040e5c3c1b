function err = tarvomin_test_expect_failure(what, fn, identifier, pattern)
% fn fails with identifier and a message matching pattern (each checked when
% not empty), and the next call in the same session gives the reference
% result. tarvomin's own errors must read "tarvomin: ..." exactly once, with
% nothing of its private MEX's name; the private MEX, when called directly,
% speaks under its own. Returns the caught error.
try
  err = tarvomex_test_expect_error(fn, identifier, pattern);
catch failure
  error('%s: %s', what, failure.message);
end
if strncmp(err.identifier, 'tarvomin:', 9) && ~strcmp(err.identifier, 'tarvomin:privateInputs')
  assert(strncmp(err.message, 'tarvomin: ', 10) && ~strncmp(err.message(11:end), 'tarvomin: ', 10), ...
    '%s: message "%s" does not begin with one "tarvomin: "', what, err.message);
  assert(isempty(strfind(err.message, 'tarvomin_mex')), '%s: message "%s" names the private MEX', ...
    what, err.message);
end
tarvomin_test_expect_recovery(what);
end
