function tasks = peers_tasks(large_seeds)
% Every run of the comparison: five functions in 2, 5 and 10 dimensions,
% seven methods, 11 seeds at a budget of 2,000 evaluations and large_seeds
% at 20,000. Sorted by expected cost, dearest first, so that dealing them
% out in turn keeps the workers evenly loaded.
methods = peers_methods();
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
% The m-code methods cost several times more per evaluation than the
% searches in C; tarvomin's local finish is fminsearch for most of its budget.
per_evaluation = containers.Map(methods, {1, 5, 5, 5, 1, 4, 1});
weight = arrayfun(@(t) t.budget * per_evaluation(t.method), tasks);
[~, order] = sort(weight, 'descend');
tasks = tasks(order);
end
