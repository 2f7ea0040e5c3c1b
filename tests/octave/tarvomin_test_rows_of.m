function f = tarvomin_test_rows_of(fun, X)
% A vectorised fun made of a one-point fun: fun at each row of X, with the
% arithmetic of the one-point calls.
f = zeros(size(X, 1), 1);
for k = 1:size(X, 1)
  f(k) = fun(X(k, :));
end
end
