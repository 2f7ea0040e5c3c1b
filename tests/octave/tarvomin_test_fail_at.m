function f = tarvomin_test_fail_at(x, call, varargin)
% The sphere as fun, recorded by tarvomin_test_log, until fun's call number
% `call`, which raises error(varargin{:}) or, with one value given, returns
% it.
f = tarvomin_test_log('fun', x);
if numel(tarvomin_test_log().fun) >= call
  if numel(varargin) == 1
    f = varargin{1};
    return;
  end
  error(varargin{:});
end
end
