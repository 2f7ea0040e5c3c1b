function f = tarvomin_test_rows_sphere(X)
% tarvomex_test_sphere written for a vectorised fun: one point per row of
% X, one cost per row, with the same arithmetic as the sphere of one point.
centre = 0.1 * (1:size(X, 2)) - 0.25;
f = 0.5 + sum((X - centre) .^ 2, 2);
end
