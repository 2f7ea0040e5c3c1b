function [x, fval, funccount, message] = take_lead_point(lead, x, fval, funccount, message, settings)
% The lead phase's best point is the one the finish starts from when it is
% lower than the search's (a tie goes to the search); its evaluations count.
funccount = funccount + lead.funccount;
if lead.reached
  % The search did not run: the lead's result is the call's.
  x = lead.x;
  fval = lead.fval;
  message = sprintf('The lead bobyqa from the box''s center reached the objective limit %s.', ...
    exact_text(settings.objective_limit));
elseif lead.fval < fval || (isnan(fval) && ~isnan(lead.fval))
  x = lead.x;
  fval = lead.fval;
  message = sprintf('%s The lead bobyqa from the box''s center found a lower cost, %s.', ...
    message, exact_text(fval));
end
end
