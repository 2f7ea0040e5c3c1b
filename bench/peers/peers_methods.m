function methods = peers_methods()
% The methods of the comparison, one row each, in the order of its tables:
% tarvomex, the peers, then tarvomin as a user would call it, with its
% local finish, and as four starts sharing the same budget. A method is
% one row here and, for 'octave', a case of run_method in peers_worker.m
% under the same name ('python' methods run in dual_annealing_runs.py).
% cost: its time per evaluation relative to tarvomex's, as measured in the
% comparison; it only deals the runs out so that the workers end together.
% about: what the results page says the method is.
rows = {
% name                 runs in   cost  about
  'tarvomex',          'octave', 1,    'refinement 50, budget / 100 subdomains, resolution 1e-6 of the box width, target -Inf'
  'fminsearch',        'octave', 4,    'Octave''s `fminsearch` from random starts until the budget is spent'
  'de_min',            'octave', 4,    'the `optim` package''s `de_min`, defaults, bounds enforced'
  'samin',             'octave', 2.5,  'the `optim` package''s `samin` through `nonlin_min`, 10 iterations per temperature, as many temperatures as the budget allows'
  'dual_annealing',    'python', 1,    'SciPy''s `scipy.optimize.dual_annealing` in Python (see below)'
  'tarvomin',          'octave', 1.5,  'the defaults a user gets, the default scheme: only `MaxFunctionEvaluations` set to the budget, `Display` ''off'', `Seed` the run''s seed'
  'tarvomin none',     'octave', 1,    'the same with `HybridFcn` ''none'': the search alone'
  'tarvomin hybrid',   'octave', 2.5,  'the same with `HybridFcn` @fminsearch (the local finish counts inside the budget and may stop before spending it)'
  'tarvomin 4 starts', 'octave', 1.5,  'the search alone (`HybridFcn` ''none'') with `Starts` 4 and `MaxFunctionEvaluations` budget / 4, the same total, run one after another (seeds 4s - 3 to 4s for seed s)'
  'tarvomin bobyqa',   'octave', 1.5,  'the defaults with `HybridFcn` ''bobyqa'': NLopt''s bounded local method inside the MEX, with the documented scheme of global and local phases'
  'tarvomin sbplx',    'octave', 1.5,  'the same with `HybridFcn` ''sbplx'''
  'tarvomin bobyqa+sbplx', 'octave', 1.5, 'the same with `HybridFcn` {''bobyqa'', ''sbplx''}: every finish bobyqa, then sbplx from its best point'
};
methods = cell2struct(rows, {'name', 'runs_in', 'cost', 'about'}, 2)';
end
