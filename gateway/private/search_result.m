function [x, fval, exitflag, output, in_budget] = search_result(runs, stopped, known, lead, settings)
% The global search's result: the best start, or the best known point or
% the lead's when the search found nothing lower, why it ended and output as the call
% reports it; in_budget is what the result's start, the known points and
% the lead took of the budget, which the local finish gets the rest of.
best = best_run(runs);
x = runs(best).x;
fval = runs(best).fval;
funccount = sum([runs.funccount]) + known.funccount;
iterations = sum([runs.iterations]);
reason = runs(best).reason;
if stopped
  reason = 2;
elseif reason == 0 && any([runs.reason] == 3)
  % The time limit cut a later start short, or left it out: the result is
  % the best up to there, not that of every start.
  reason = 3;
end
exitflag = exit_flag_of(reason);
in_budget = runs(best).funccount + settings.known_in_budget * known.funccount + lead.funccount;
message = stop_message(reason, settings, in_budget, phase_watch('why'));
if numel(runs) > 1
  % The starts ran (not when a known point or the lead ended the call).
  message = sprintf('%s (best of %d starts: seed %d).', message(1:end - 1), settings.starts, ...
    runs(best).seed);
end
if known.funccount > 0
  [x, fval, known_report, message] = take_known_point(known, x, fval, message, isnan(known.reason));
end
if lead.funccount > 0
  [x, fval, funccount, message] = take_lead_point(lead, x, fval, funccount, message, settings);
end
output = output_struct(settings, funccount, iterations, message);
output.starts = [[runs.seed]', [runs.fval]', [runs.funccount]', exit_flag_of([runs.reason])'];
if known.funccount > 0
  output.initialPoints = known_report;
end
end
