function problem = problem_fingerprint(settings, lb, ub)
% What a checkpoint belongs to: the bounds and every option that changes
% the result, in plain fields, so that a resumed call can name the one that
% differs. fun cannot be compared, and MaxTime, Display, the output and
% plot functions, UseParallel, Workers and CheckpointInterval may change
% between a call and its resume.
hybrid = '';
if ~isempty(settings.hybrid)
  hybrid = struct('methods', {settings.hybrid.methods}, ...
    'options', handles_as_text(settings.hybrid.options));
  if isfield(settings.hybrid, 'scheme')
    % The default scheme's own version: a run of an earlier one is not
    % resumed into this one.
    hybrid.scheme = settings.hybrid.scheme;
  end
end
% The options a caller sets come before those derived from them (the
% cycles from the budget and the finish's share).
problem = struct('size', size(lb), 'lb', lb, 'ub', ub, ...
  'MaxFunctionEvaluations', settings.budget, 'HybridFcn', hybrid, ...
  'RefinementCycles', settings.refinement_cycles, 'SubdomainCycles', settings.subdomain_cycles, ...
  'Resolution', settings.resolution, 'Seed', settings.seed, 'Starts', settings.starts, ...
  'ObjectiveLimit', settings.objective_limit, 'InitialPoints', settings.initial_points, ...
  'MaxStallEvaluations', settings.max_stall_evaluations, 'FunctionTolerance', stall_tolerance(settings));
end

function tolerance = stall_tolerance(settings)
% FunctionTolerance changes nothing while the stall rule is off.
tolerance = 0;
if isfinite(settings.max_stall_evaluations)
  tolerance = settings.function_tolerance;
end
end

function options = handles_as_text(options)
% A MAT-file holds no function handles: the options' handles (an output
% function of fminsearch's) are kept and compared as their text.
names = fieldnames(options);
for i = 1:numel(names)
  if isa(options.(names{i}), 'function_handle')
    options.(names{i}) = func2str(options.(names{i}));
  end
end
end
