function points = initial_points_option(options, lb, ub)
% The caller's known points, one per row of numel(lb) values (a single
% point may also come in lb's shape), each inside the bounds; a 0-by-N
% matrix when none are given.
n = numel(lb);
points = zeros(0, n);
if ~isfield(options, 'InitialPoints')
  return;
end
value = options.InitialPoints;
if ~isa(value, 'double') || ~isreal(value) || issparse(value) || ndims(value) > 2 && ...
    ~isequal(size(value), size(lb))
  fail('tarvomin:badInitialPoints', ['option InitialPoints must be a real double matrix with ' ...
    'one point of %d values per row, not %s'], n, describe(value));
end
if isequal(size(value), size(lb))
  value = value(:)';
end
if size(value, 2) ~= n
  fail('tarvomin:badInitialPoints', ['option InitialPoints must have one point of %d values ' ...
    'per row, not %s'], n, describe(value));
end
[row, column] = find(~(value >= lb(:)' & value <= ub(:)'), 1);
if ~isempty(row)
  fail('tarvomin:initialPointOutside', ['option InitialPoints: point %d is outside the ' ...
    'bounds in element %d (%g, bounds %g to %g)'], row, column, value(row, column), ...
    lb(column), ub(column));
end
points = value;
end
