function tarvomex_test_run(suite, cases)
% Runs every case of a suite, reports each, and fails once at the end if
% any case failed, so one run shows all failures. cases is a cell array
% with rows {name, handle}.
failed = {};
for i = 1:size(cases, 1)
  name = cases{i, 1};
  try
    cases{i, 2}();
    fprintf('  ok      %s\n', name);
  catch err
    fprintf('  FAILED  %s\n          %s\n', name, strrep(err.message, sprintf('\n'), sprintf('\n          ')));
    failed{end + 1} = name;
  end
end
fprintf('%s: %d of %d cases passed\n', suite, size(cases, 1) - numel(failed), size(cases, 1));
if ~isempty(failed)
  error('tarvomex_test:failed', '%s: %d case(s) failed: %s', suite, numel(failed), strjoin(failed, '; '));
end
end
