function check_bounds(lb, ub)
bound = {lb, ub};
names = {'lb', 'ub'};
for i = 1:2
  value = bound{i};
  if ~isa(value, 'double') || ~isreal(value) || issparse(value)
    fail('tarvomin:badBounds', '%s must be a real, full double array, not %s', names{i}, ...
      describe(value));
  end
  if isempty(value)
    fail('tarvomin:badBounds', '%s must not be empty', names{i});
  end
  bad = find(~isfinite(value(:)), 1);
  if ~isempty(bad)
    fail('tarvomin:badBounds', '%s must be finite, but element %d is %s', names{i}, bad, ...
      exact_text(value(bad)));
  end
end
if numel(lb) ~= numel(ub)
  fail('tarvomin:boundsMismatch', 'lb and ub must have the same number of elements, not %d and %d', ...
    numel(lb), numel(ub));
end
bad = find(lb(:) > ub(:), 1);
if ~isempty(bad)
  fail('tarvomin:boundsOrder', 'lb must not exceed ub, but element %d has lb = %s > ub = %s', ...
    bad, exact_text(lb(bad)), exact_text(ub(bad)));
end
% A range wider than the search can refine would lay its intervals at
% infinity.
bad = find(~(ub(:) - lb(:) <= realmax / 5), 1);
if ~isempty(bad)
  fail('tarvomin:badBounds', 'the range ub - lb of element %d is wider than %s', bad, ...
    exact_text(realmax / 5));
end
end
