function initial_points_study(budget, seeds, hybrid)
% A good known point (the optimum moved by 2% of the half-width in every
% variable) against none, on the peers problems (bench_problem) in 2, 5 and
% 10 variables: how often the result is better, the same or worse with it.
%   octave-cli --eval "addpath('build/rel/octave'); addpath('bench/peers'); initial_points_study(2000, 11, '')"
worse = 0; better = 0; same = 0; total = 0; worst_ratio = 1;
for kind = 1:6
  for n = [2 5 10]
    p = bench_problem(kind, n, 10 * budget);
    h = p.upper(1);
    good = (p.shift + 0.02 * h * (-1) .^ (1:n)')';
    f = @(x) objective1(x(:));
    for s = 1:seeds
      opts = {'MaxFunEvals', budget, 'Seed', s, 'Display', 'off'};
      if ~isempty(hybrid), opts = [opts, {'HybridFcn', hybrid}]; end
      bench_problem(kind, n, 10 * budget);
      [~, without] = tarvomin(f, p.lower', p.upper', opts{:});
      bench_problem(kind, n, 10 * budget);
      [~, with, ~, o] = tarvomin(f, p.lower', p.upper', opts{:}, 'InitialPoints', good);
      total = total + 1;
      if with > without, worse = worse + 1; worst_ratio = max(worst_ratio, with / max(without, realmin));
      elseif with < without, better = better + 1; else same = same + 1; end
    end
  end
end
printf('budget %d, hybrid %s: %d cases, with the known point better %d, same %d, worse %d (worst with/without %.3g)\n', ...
  budget, char(hybrid), total, better, same, worse, worst_ratio);
end
