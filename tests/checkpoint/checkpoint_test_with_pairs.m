function pairs = checkpoint_test_with_pairs(base, extra)
% The pairs of base, each replaced by its value in extra, then the pairs
% of extra that base does not have.
pairs = base;
for k = 1:2:numel(extra)
  at = find(strcmp(pairs(1:2:end), extra{k}));
  if isempty(at)
    pairs(end + 1:end + 2) = extra(k:k + 1);
  else
    pairs{2 * at} = extra{k + 1};
  end
end
end
