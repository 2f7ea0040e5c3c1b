function f = objective1(x)
% OBJECTIVE1  Cost function of the penalty example: a constrained problem as
%   a penalised cost.
%   The problem: minimise (x1 - 2)^2 + (x2 - 1)^2 subject to
%     x1^2 <= x2   and   x1 + x2 <= 2,
%   whose solution is (1, 1) with cost 1. f = objective1(x) is the cost of x
%   plus a weight times the amount by which x breaks the constraints, summed
%   ('linear') or squared and summed ('squared'). tarvomex hands objective1
%   nothing but the point, so the weight and the form come from the global
%   variable tarvomex_example_penalty, set by example_penalty.m.
global tarvomex_example_penalty
cost = (x(1) - 2) ^ 2 + (x(2) - 1) ^ 2;
violation = max(0, [x(1) ^ 2 - x(2); x(1) + x(2) - 2]);
if strcmp(tarvomex_example_penalty.form, 'squared')
  penalty = sum(violation .^ 2);
else
  penalty = sum(violation);
end
f = cost + tarvomex_example_penalty.weight * penalty;
end
