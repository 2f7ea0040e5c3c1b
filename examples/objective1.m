function f = objective1(x)
% OBJECTIVE1  Cost function of the tarvomex demo: a shifted Rastrigin function.
%   f = objective1(x) is the cost of the column x. The surface has a
%   regular grid of local minima; its single global minimum, 0, lies at
%   objective1() (no input), which the demo uses to report how close the
%   search came.
minimiser = [1.3; -0.7; 2.1; 0.4; -2.6];
if nargin == 0
  f = minimiser;
  return;
end
z = x - minimiser(1:numel(x));
f = 10 * numel(z) + sum(z .^ 2 - 10 * cos(2 * pi * z));
end
