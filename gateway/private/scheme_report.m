function output = scheme_report(output, settings, phases, fval, exitflag, lead)
% What a call with phases (the default scheme, or a search and its finish)
% reports: output.phases, one element per phase that made evaluations, in
% order, with the call's best cost before and after each; iterations, the
% phases' own summed (subdomain cycles, CMA-ES generations, grids of the
% pass, runs of NLopt's methods); algorithm, what ran; and message, why the
% call stopped, then where its result came from.
phases = phases_report(phases, fval);
output.phases = phases;
output.iterations = sum([phases.iterations]);
output.algorithm = algorithm_of(settings, phases, lead);
output.message = why_it_stopped(settings, output.funcCount, exitflag);
if exitflag == -2
  output.message = no_finite_cost_sentence(fval, output.funcCount);
else
  output.message = [output.message ' ' where_it_came_from(phases, fval)];
end
end

function text = algorithm_of(settings, phases, lead)
% The methods in the order they first ran, the lead named by its method;
% the later phases of search and finish repeat them.
names = {phases.method};
names(strcmp(names, 'lead')) = {[lead.method ' lead']};
names = names(~strcmp(names, 'initialPoints'));
distinct = {};
for k = 1:numel(names)
  if ~any(strcmp(distinct, names{k}))
    distinct{end + 1} = names{k}; %#ok<AGROW>
  end
end
later = nnz(strcmp(names, 'search')) - 1;
text = sprintf('%s, ', distinct{:});
text = text(1:end - 2);
if later > 0
  text = sprintf('%s; then %d more phase%s of search and finish', text, later, plural(later));
end
if isfield(settings.hybrid, 'lead_share')
  text = ['default scheme: ' text];
else
  text = ['search and finish: ' text];
end
end

function text = why_it_stopped(settings, funccount, exitflag)
where = phase_watch('where');
switch exitflag
  case 1
    text = sprintf('The best cost reached the objective limit %s.', exact_text(settings.objective_limit));
  case -1
    text = sprintf('An output function asked to stop, in the %s phase.', where);
  case 3
    text = stop_message(2, settings, funccount, 'stall');
    text = sprintf('%s, in the %s phase.', text(1:end - 1), where);
  case -5
    text = sprintf('The time limit of %s seconds passed, in the %s phase.', ...
      exact_text(settings.max_time), where);
  otherwise
    if ~isfinite(settings.budget)
      text = sprintf('Every phase ran to its end after %d evaluations.', funccount);
    elseif funccount >= settings.budget
      text = sprintf('The budget of %d evaluations is spent.', settings.budget);
    else
      text = sprintf(['Every phase ran to its end with %d of the budget of %d evaluations left, ' ...
        'too few for another.'], settings.budget - funccount, settings.budget);
    end
end
end

function text = where_it_came_from(phases, fval)
% The phase that first reached the result's cost.
if isnan(fval) || isempty(phases)
  % (Stopped before any other cost: an output function, MaxTime.)
  text = 'fun gave no cost other than NaN.';
  return;
end
at = find([phases.fvalAfter] == fval & [phases.fvalBefore] ~= fval, 1);
if isempty(at)
  at = 1;
end
count = sum([phases(1:at).funcCount]);
text = sprintf(['The best cost %s came from phase %d of %d (%s), by evaluation %d of %d; ' ...
  'output.phases says what each did.'], exact_text(fval), at, numel(phases), phases(at).method, ...
  count, sum([phases.funcCount]));
end

function s = plural(n)
s = 's';
if n == 1
  s = '';
end
end
