function p = bench_problem(kind, dimension, budget)
% Chooses the test function of objective1 and resets its counts. kind:
% 1 sphere, 2 Rosenbrock, 3 Rastrigin, 4 Ackley, 5 Griewank. The optimum,
% of cost 0, is shifted off the centre of the box by a fixed pattern of 20
% to 60 percent of the half-width, alternating in sign.
names = {'sphere', 'Rosenbrock', 'Rastrigin', 'Ackley', 'Griewank'};
half_widths = [5, 5, 5.12, 32.768, 600];
h = half_widths(kind);
i = (1:dimension)';
shift = h * (0.2 + 0.4 * mod(0.618 * i, 1)) .* (-1) .^ i;
objective1([], 'start', kind, shift, budget);
p = struct('name', names{kind}, 'kind', kind, 'dimension', dimension, ...
           'lower', -h * ones(dimension, 1), 'upper', h * ones(dimension, 1), 'shift', shift);
end
