function f = tarvomin_test_fail_in_workers(x, parent, varargin)
% The sphere as fun in the process parent; in any other process (a
% parallel worker) error(varargin{:}) or, with one value given, that value
% as the result. A start that ran again in parent would not fail.
if getpid() == parent
  f = tarvomex_test_sphere(x);
  return;
end
if numel(varargin) == 1
  f = varargin{1};
  return;
end
error(varargin{:});
end
