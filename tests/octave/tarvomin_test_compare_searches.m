function tarvomin_test_compare_searches(got, expected, what)
% Requires two lists of tarvomin_test_searches results to be identical,
% bit for bit and line for line.
for i = 1:numel(expected)
  assert(isequal(got{i}, expected{i}), ['search %d: %s gave cost %.17g at %s after %d evaluations, ' ...
    'the reference build %.17g at %s after %d; printed:\n%s\nthe reference build printed:\n%s'], i, ...
    what, got{i}{2}, mat2str(got{i}{1}(:)', 17), got{i}{4}.funcCount, expected{i}{2}, ...
    mat2str(expected{i}{1}(:)', 17), expected{i}{4}.funcCount, got{i}{5}, expected{i}{5});
end
end
