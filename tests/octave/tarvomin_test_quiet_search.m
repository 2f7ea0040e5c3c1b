function r = tarvomin_test_quiet_search(fun, lb, ub, varargin)
% One tarvomin call without display, its four results in a struct.
[x, fval, exitflag, output] = tarvomin(fun, lb, ub, 'Display', 'off', varargin{:});
r = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output);
end
