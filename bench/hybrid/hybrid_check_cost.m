function f = hybrid_check_cost(x, command, varargin)
% The counting cost of the check problems (see hybrid_check_problem), like
% bench/peers/objective1: counts the calls, keeps every cost, and ends the
% run with the error bench:budget once the budget is spent.
persistent kind count budget costs
if nargin > 1
  switch command
    case 'start'
      [kind, budget] = varargin{:};
      count = 0;
      costs = nan(1, budget);
      f = [];
    case 'read'
      f = struct('count', count, 'costs', costs(1:count));
  end
  return;
end
count = count + 1;
if count > budget
  count = budget;
  error('bench:budget', 'evaluation budget spent');
end
x = x(:);
switch kind
  case 6  % Schwefel, separable: each term less its own minimum, so the optimum is 0
    g = @(t) -t .* sin(sqrt(abs(t)));
    f = sum(g(x) - g(420.968746359982));
  case 7  % Levy, minimum 0 at x = 1
    w = 1 + (x - 1) / 4;
    f = sin(pi * w(1)) ^ 2 + sum((w(1:end-1) - 1) .^ 2 .* (1 + 10 * sin(pi * w(1:end-1) + 1) .^ 2)) ...
      + (w(end) - 1) ^ 2 * (1 + sin(2 * pi * w(end)) ^ 2);
  case 9  % Styblinski-Tang, each term less its own minimum (at -2.903534), so the optimum is 0
    g = @(t) 0.5 * (t .^ 4 - 16 * t .^ 2 + 5 * t);
    f = sum(g(x) - g(-2.903534027771178));
  otherwise
    f = landscape_cost(x(1), x(2));
end
costs(count) = f;
end
