function f = objective1(x, command, varargin)
% The cost every method of the comparison calls: the test function chosen
% with bench_problem, shifted off the centre of its box. Counts the calls,
% records each cost for the convergence curves, and stops the method with
% the error bench:budget once the budget is spent, so that no method gets
% more evaluations than another.
%
%   objective1(x)                             the cost of x
%   objective1([], 'start', kind, shift, budget)  chooses the function, resets the counts
%   state = objective1([], 'read')            evaluations made (count) and their costs
%
% The state is persistent rather than global: a global array would be
% copied on every recorded cost.
persistent kind shift count budget costs
if nargin > 1
  switch command
    case 'start'
      [kind, shift, budget] = varargin{:};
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
z = x(:) - shift;
switch kind
  case 1  % sphere
    f = sum(z .^ 2);
  case 2  % Rosenbrock, minimum 0 where z = 0
    y = z + 1;
    f = sum(100 * (y(2:end) - y(1:end-1) .^ 2) .^ 2 + (1 - y(1:end-1)) .^ 2);
  case 3  % Rastrigin
    f = 10 * numel(z) + sum(z .^ 2 - 10 * cos(2 * pi * z));
  case 4  % Ackley
    n = numel(z);
    f = -20 * exp(-0.2 * sqrt(sum(z .^ 2) / n)) - exp(sum(cos(2 * pi * z)) / n) + 20 + e;
  case 5  % Griewank
    f = 1 + sum(z .^ 2) / 4000 - prod(cos(z ./ sqrt((1:numel(z))')));
  otherwise  % Schwefel, folded back into [-500, 500] (see bench_problem)
    z = z + 420.9687462275036;
    past = max(abs(z) - 500, 0);
    out = past > 0;
    leg = floor(past(out) / 1000);
    w = z;
    w(out) = sign(z(out)) .* (500 - (past(out) - 1000 * leg)) .* (1 - 2 * mod(leg, 2));
    f = sum(418.9828872724338 - w .* sin(sqrt(abs(w))) + past .^ 2 / 1e4);
end
costs(count) = f;
end
