function f = objective1(x)
% OBJECTIVE1  Cost function of the multi-start example: a sum of double wells.
%   f = objective1(x) is the cost of the column x. Every variable has two
%   wells, a deep one at -2.9035 and a shallow one at 2.7468, so a box of N
%   variables holds 2^N local minima. The global minimum, -39.1662 * N, has
%   every variable in its deep well.
f = 0.5 * sum(x .^ 4 - 16 * x .^ 2 + 5 * x);
end
