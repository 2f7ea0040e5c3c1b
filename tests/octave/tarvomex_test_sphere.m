function f = tarvomex_test_sphere(x)
% Smooth bowl with its minimum 0.5 off the origin, so no drawn point costs 0
% and the lowest cost is never at a bound.
centre = 0.1 * (1:numel(x))' - 0.25;
f = 0.5 + sum((x(:) - centre) .^ 2);
end
