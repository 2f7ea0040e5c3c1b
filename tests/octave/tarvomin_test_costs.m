function varargout = tarvomin_test_costs(action, varargin)
% A fun that keeps every cost it returned and an output function that keeps
% what it was told beside what had truly been evaluated by then, to check
% the counts and bests that tarvomin reports:
%   tarvomin_test_costs('start', cost, stop_at)  forgets all; cost is the
%                           handle evaluated; the output function asks to
%                           stop at its first 'iter' call once stop_at
%                           evaluations were made (Inf: never)
%   f = tarvomin_test_costs('fun', x)          cost(x), kept
%   stop = tarvomin_test_costs('outfun', x, values, state)
%   [costs, calls] = tarvomin_test_costs()     the costs in order, and a
%                           struct array of the output function's calls:
%                           state, values, x, evaluated (costs made by
%                           then) and lowest (their lowest, NaN never
%                           winning)
persistent cost costs count calls stop_at
if nargin == 0
  varargout = {costs(1:count), calls};
  return;
end
switch action
  case 'start'
    [cost, stop_at] = deal(varargin{:});
    costs = zeros(1, 1024);
    count = 0;
    calls = struct('state', {}, 'values', {}, 'x', {}, 'evaluated', {}, 'lowest', {});
  case 'fun'
    f = cost(varargin{1});
    count = count + 1;
    if count > numel(costs)
      costs(2 * count) = 0;
    end
    costs(count) = f;
    varargout{1} = f;
  case 'outfun'
    [x, values, state] = deal(varargin{:});
    made = costs(1:count);
    lowest = NaN;
    if any(~isnan(made))
      lowest = min(made(~isnan(made)));
    end
    calls(end + 1) = struct('state', state, 'values', values, 'x', x, 'evaluated', count, ...
      'lowest', lowest);
    varargout{1} = strcmp(state, 'iter') && count >= stop_at;
  otherwise
    error('tarvomin_test_costs: no action %s', action);
end
end
