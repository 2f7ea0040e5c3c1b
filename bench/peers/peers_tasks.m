function tasks = peers_tasks(large_seeds)
% Every run of the comparison in Octave: six functions in 2, 5, 10 and 20
% dimensions (peers_plan), the methods of peers_methods that run in
% Octave, 11 seeds at a budget of 2,000 evaluations and large_seeds at
% 20,000. weight is a run's expected time, in evaluations of tarvomex; the
% runs come dearest first, so that dealing them out keeps the workers
% evenly loaded.
plan = peers_plan(large_seeds);
methods = peers_methods();
methods = methods(strcmp({methods.runs_in}, 'octave'));
calibration = 1000;  % the loop of objective1 timed before each run
tasks = struct('budget', {}, 'kind', {}, 'dimension', {}, 'seed', {}, 'method', {}, 'weight', {});
for b = 1:numel(plan.budgets)
  for kind = plan.kinds
    for dimension = plan.dimensions
      for seed = 1:plan.seeds(b)
        for m = 1:numel(methods)
          tasks(end + 1) = struct('budget', plan.budgets(b), 'kind', kind, 'dimension', dimension, ...
                                  'seed', seed, 'method', methods(m).name, ...
                                  'weight', plan.budgets(b) * methods(m).cost + calibration);
        end
      end
    end
  end
end
[~, order] = sort([tasks.weight], 'descend');
tasks = tasks(order);
end
