function varargout = tarvomin_test_log(action, x)
% The record of every point a cost was asked for, kept apart for tarvomin's
% fun and tarvomex's objective1 so that the two searches can be compared:
%   tarvomin_test_log('start', cost)   forgets all points; cost is the handle
%                                      both sides evaluate
%   f = tarvomin_test_log('fun', x)    records x for tarvomin, returns cost(x)
%   f = tarvomin_test_log('objective1', x)   the same for objective1
%   record = tarvomin_test_log()       struct with fields fun and objective1,
%                                      cells of the points in call order, and
%                                      fun_costs and objective1_costs, what
%                                      cost returned for each
% A fun that records is  @(x) tarvomin_test_log('fun', x).
persistent cost record
if nargin == 0
  if isempty(record)
    record = empty_record();
  end
  varargout{1} = record;
  return;
end
switch action
  case 'start'
    cost = x;
    record = empty_record();
  case {'fun', 'objective1'}
    record.(action){end + 1} = x;
    varargout{1} = cost(x);
    record.([action '_costs']){end + 1} = varargout{1};
  otherwise
    error('tarvomin_test:log', 'unknown action %s', action);
end
end

function record = empty_record()
record = struct('fun', {{}}, 'objective1', {{}}, 'fun_costs', {{}}, 'objective1_costs', {{}});
end
