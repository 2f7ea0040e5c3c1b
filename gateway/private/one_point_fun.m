function point_fun = one_point_fun(fun, settings)
% fun as the steps that evaluate one point at a time call it (the known
% points, a box of one point, the local finishes): itself, or for a
% vectorised fun a handle that hands it the point as one row, x(:)'.
point_fun = fun;
if settings.use_vectorized
  point_fun = @(x) fun(x(:)');
end
end
