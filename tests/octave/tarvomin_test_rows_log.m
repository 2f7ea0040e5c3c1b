function varargout = tarvomin_test_rows_log(action, X)
% The record of every call of a vectorised fun: the matrix it was given.
%   tarvomin_test_rows_log('start', cost)  forgets all calls; cost is the
%                                          vectorised cost to return
%   f = tarvomin_test_rows_log('fun', X)   records X, returns cost(X)
%   calls = tarvomin_test_rows_log()       the matrices, in call order
persistent cost calls
if nargin == 0
  varargout{1} = calls;
  return;
end
switch action
  case 'start'
    cost = X;
    calls = {};
  case 'fun'
    calls{end + 1} = X;
    varargout{1} = cost(X);
  otherwise
    error('tarvomin_test:rowsLog', 'unknown action %s', action);
end
end
