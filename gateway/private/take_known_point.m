function [x, fval, report, message] = take_known_point(known, x, fval, message, searched)
% The best known point is the result when the search found nothing lower
% (a tie goes to the search); the report is output.initialPoints.
report = struct('funcCount', known.funccount, 'fval', known.fval, 'isResult', false);
if known.fval < fval || (isnan(fval) && ~isnan(known.fval)) || ~searched
  x = known.x;
  fval = known.fval;
  report.isResult = true;
  if searched
    message = [message ' The best initial point is the result: the search found nothing lower.'];
  end
end
end
