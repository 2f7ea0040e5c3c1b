function f = tarvomin_test_bumpy(x)
% A cost with many local minima around a bowl, whose lowest point is at
% 0.3 in every variable: the default scheme's phases all have work to do.
f = sum((x(:) - 0.3) .^ 2) + 0.1 * sum(1 - cos(7 * (x(:) - 0.3)));
end
