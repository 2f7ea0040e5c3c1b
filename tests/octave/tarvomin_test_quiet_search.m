function r = tarvomin_test_quiet_search(fun, lb, ub, varargin)
% One tarvomin call without display, its four results in a struct. The
% display is set in an options struct, so that the caller's pairs can
% still override it.
options = varargin;
if ~isempty(options) && isstruct(options{1})
  if ~any(strcmpi(fieldnames(options{1}), 'Display'))
    options{1}.Display = 'off';
  end
else
  options = [{struct('Display', 'off')}, options];
end
[x, fval, exitflag, output] = tarvomin(fun, lb, ub, options{:});
r = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output);
end
