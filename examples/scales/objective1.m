function f = objective1(x)
% OBJECTIVE1  Cost function of the scales example: a rippled bowl whose three
%   variables live on very different scales.
%   f = objective1(x) is the cost of the column x. x(1) is measured in
%   thousands, x(2) in units and x(3) in thousandths; in those units the
%   surface is the same regular grid of local minima on every variable. The
%   global minimum, 0, lies at objective1() (no input).
scale = [1000; 1; 0.001];
minimiser = [1.3; -0.7; 2.1] .* scale;
if nargin == 0
  f = minimiser;
  return;
end
z = (x - minimiser) ./ scale;
f = 10 * numel(z) + sum(z .^ 2 - 10 * cos(2 * pi * z));
end
