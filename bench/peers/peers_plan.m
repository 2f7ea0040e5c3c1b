function plan = peers_plan(large_seeds)
% The problems and budgets of the comparison: the kinds of bench_problem
% in these dimensions, with seeds 1 to seeds(b) at budgets(b).
plan = struct('kinds', 1:6, 'dimensions', [2 5 10 20], 'budgets', [2000 20000], ...
              'seeds', [11 large_seeds]);
end
