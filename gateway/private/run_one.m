function run = run_one(fun, lb, ub, settings, seed, max_time, progress, each_cycle, show_iter)
try
  [fval, x, funccount, iterations, reason] = tarvomin_mex(fun, lb, ub, settings.resolution, ...
    settings.refinement_cycles, settings.subdomain_cycles, seed, settings.objective_limit, ...
    max_time, progress, each_cycle, show_iter, settings.search_evaluations);
catch failure
  raise_as_tarvomin(failure);
end
run = struct('seed', seed, 'fval', fval, 'x', x, 'funccount', funccount, ...
             'iterations', iterations, 'reason', reason);
end
