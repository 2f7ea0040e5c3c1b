function tasks = peers_tasks(large_seeds)
% Every run of the comparison: five functions in 2, 5 and 10 dimensions,
% four methods, 11 seeds at a budget of 2,000 evaluations and large_seeds
% at 20,000. Sorted by expected cost, dearest first, so that dealing them
% out in turn keeps the workers evenly loaded.
methods = {'tarvomex', 'fminsearch', 'de_min', 'samin'};
budgets = [2000, 20000];
seed_counts = [11, large_seeds];
tasks = struct('budget', {}, 'kind', {}, 'dimension', {}, 'seed', {}, 'method', {});
for b = 1:numel(budgets)
  for kind = 1:5
    for dimension = [2 5 10]
      for seed = 1:seed_counts(b)
        for m = 1:numel(methods)
          tasks(end + 1) = struct('budget', budgets(b), 'kind', kind, 'dimension', dimension, ...
                                  'seed', seed, 'method', methods{m});
        end
      end
    end
  end
end
% The m-code methods cost several times more per evaluation than tarvomex.
weight = arrayfun(@(t) t.budget * (1 + 4 * ~strcmp(t.method, 'tarvomex')), tasks);
[~, order] = sort(weight, 'descend');
tasks = tasks(order);
end
