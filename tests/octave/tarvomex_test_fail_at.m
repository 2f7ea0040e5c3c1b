function f = tarvomex_test_fail_at(x, call, varargin)
% The sphere, until objective1's call number `call`, which raises
% error(varargin{:}).
record = tarvomex_test_record();
if record.calls >= call
  error(varargin{:});
end
f = tarvomex_test_sphere(x);
end
