function message = stop_message(reason, settings, funccount, why)
% Why the search ended (reason as the MEX gives it); why, for reason 2, is
% what stopped it (phase_watch: 'stall' for the stall rule).
if nargin < 4
  why = '';
end
per_start = '';
if settings.starts > 1
  per_start = ' per start';
end
switch reason
  case 0
    if settings.budget_limits && ~isempty(settings.hybrid)
      message = sprintf(['The global search spent its share of the budget of %d ' ...
        'evaluations%s.'], settings.budget, per_start);
    elseif settings.budget_limits && funccount == settings.budget
      message = sprintf('The budget of %d evaluations%s is spent.', settings.budget, per_start);
    elseif settings.budget_limits
      message = sprintf(['The budget of %d evaluations%s is spent as far as whole subdomain ' ...
        'cycles go.'], settings.budget, per_start);
    else
      message = sprintf('All %d subdomain cycles ran.', settings.subdomain_cycles);
    end
  case 1
    message = sprintf('The best cost reached the objective limit %s.', ...
      exact_text(settings.objective_limit));
  case 2
    message = 'An output function asked to stop.';
    if strcmp(why, 'stall')
      message = stall_message(settings);
    end
  case 4
    message = stall_message(settings);
  otherwise
    message = sprintf('The time limit of %s seconds passed.', exact_text(settings.max_time));
end
end

function message = stall_message(settings)
message = sprintf(['The best cost improved by no more than FunctionTolerance %s (times its ' ...
  'magnitude when above 1) over the last %d evaluations (MaxStallEvaluations).'], ...
  exact_text(settings.function_tolerance), settings.max_stall_evaluations);
end
