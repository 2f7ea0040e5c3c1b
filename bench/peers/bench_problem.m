function p = bench_problem(kind, dimension, budget)
% Chooses the test function of objective1 and resets its counts. kind:
% 1 sphere, 2 Rosenbrock, 3 Rastrigin, 4 Ackley, 5 Griewank, 6 Schwefel.
% The optimum, of cost 0, is shifted off the centre of the box by a fixed
% pattern of 20 to 60 percent of the half-width, alternating in sign.
% names = bench_problem() gives the functions' names in the order of kind.
%
% Schwefel's box is [-500, 500] and z = x - shift + 420.9687462275036, so
% that z is 420.97..., where each variable's term z sin(sqrt|z|) peaks,
% at x = shift. The shift carries part of the box past |z| = 500, where
% the plain function drops below its optimum (to -671 per variable with
% a shift of -300); there z is folded back into [-500, 500], mirrored at
% +-500 (again and again far outside the box, where only fminsearch, the
% one method without bounds, goes), and costs (|z| - 500)^2 / 1e4 more.
% So the function stays continuous, its mirrored wells stay above the
% optimum (the best of them by 0.62 per variable), and x = shift is the
% only point of cost 0, in the box or out of it. The terms are summed
% each less its own peak, 418.9828872724338, which is the term's value at
% the optimum in double: the cost there is 0 exactly, and nowhere lower
% (0 was the least of 400,001 costs within 2e-4 of the optimum).
names = {'sphere', 'Rosenbrock', 'Rastrigin', 'Ackley', 'Griewank', 'Schwefel'};
if nargin == 0
  p = names;
  return;
end
half_widths = [5, 5, 5.12, 32.768, 600, 500];
h = half_widths(kind);
i = (1:dimension)';
shift = h * (0.2 + 0.4 * mod(0.618 * i, 1)) .* (-1) .^ i;
objective1([], 'start', kind, shift, budget);
p = struct('name', names{kind}, 'kind', kind, 'dimension', dimension, ...
           'lower', -h * ones(dimension, 1), 'upper', h * ones(dimension, 1), 'shift', shift);
end
