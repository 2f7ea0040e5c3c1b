function err = tarvomex_test_expect_error(fn, identifier, pattern)
% Runs fn and requires it to fail with the given identifier (skipped when
% empty) and a message matching the regular expression pattern (skipped
% when empty). Returns the caught error.
raised = false;
try
  fn();
catch err
  raised = true;
end
if ~raised
  error('expected an error with identifier "%s", but the call succeeded', identifier);
end
if ~isempty(identifier) && ~strcmp(err.identifier, identifier)
  error('expected identifier "%s", got "%s" (message: "%s")', identifier, err.identifier, err.message);
end
if ~isempty(pattern) && isempty(regexp(err.message, pattern, 'once'))
  error('message "%s" (identifier "%s") does not match /%s/', err.message, err.identifier, pattern);
end
end
