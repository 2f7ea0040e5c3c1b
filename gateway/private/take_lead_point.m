function [x, fval, funccount, message] = take_lead_point(lead, x, fval, funccount, message)
% The lead phase's best point is the one the finish starts from when it is
% lower than the search's (a tie goes to the search); its evaluations count.
funccount = funccount + lead.funccount;
if lead.fval < fval || (isnan(fval) && ~isnan(lead.fval))
  x = lead.x;
  fval = lead.fval;
  message = sprintf('%s The lead bobyqa from the box''s center found a lower cost, %s.', ...
    message, exact_text(fval));
end
end
