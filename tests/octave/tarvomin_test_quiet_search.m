function r = tarvomin_test_quiet_search(fun, lb, ub, varargin)
% One tarvomin call without display, of the search alone unless the caller
% names a HybridFcn, its four results in a struct. Both are set in an
% options struct, so that the caller's pairs can still override them.
options = varargin;
if ~isempty(options) && isstruct(options{1})
  if ~any(strcmpi(fieldnames(options{1}), 'Display'))
    options{1}.Display = 'off';
  end
  if ~any(strcmpi(fieldnames(options{1}), 'HybridFcn'))
    options{1}.HybridFcn = 'none';
  end
else
  options = [{struct('Display', 'off', 'HybridFcn', 'none')}, options];
end
[x, fval, exitflag, output] = tarvomin(fun, lb, ub, options{:});
r = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output);
end
