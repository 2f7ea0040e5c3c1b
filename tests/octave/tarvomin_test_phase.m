function phase = tarvomin_test_phase()
% Which phase of tarvomin asked for the cost being evaluated, read off the
% call stack by the private m-file that runs it: 'lead', 'search' (the first
% global search), 'cmaes', 'sweep', 'nlopt' (the finish's bobyqa and
% sbplx), 'fminsearch', 'later search' (the search of a later phase),
% 'known' (InitialPoints) or '' for none of them.
names = {dbstack().name};
phases = {
  'phase_search', 'later search'
  'lead_phase', 'lead'
  'cmaes_phase', 'cmaes'
  'coordinate_sweep', 'sweep'
  'nlopt_runs', 'nlopt'
  'finish_with_fminsearch', 'fminsearch'
  'evaluate_initial_points', 'known'
  'run_one', 'search'
  'run_in_step', 'search'
};
phase = '';
for k = 1:size(phases, 1)
  if any(strcmp(names, phases{k, 1}))
    phase = phases{k, 2};
    return;
  end
end
end
