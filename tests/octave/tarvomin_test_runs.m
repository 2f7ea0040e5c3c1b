function runs = tarvomin_test_runs(unavailable, varargin)
% Whether a small call tarvomin(@(x) 0, 0, 1, varargin{:}) runs in this
% build (true) or is refused with the identifier `unavailable` (false); any
% other error is raised.
try
  tarvomin(@(x) 0, 0, 1, varargin{:}, 'Display', 'off');
  runs = true;
catch failure
  if ~strcmp(failure.identifier, unavailable)
    rethrow(failure);
  end
  runs = false;
end
end
