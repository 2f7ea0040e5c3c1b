function [x, fval, report, exitflag] = finish_locally(fun, lb, ub, x, fval, settings, cap, ...
                                                     exitflag, clock)
% A local search from the global search's best point, inside the budget's
% remaining evaluations: fminsearch here, NLopt's methods inside the MEX.
% The methods as they run in this box (finish_methods).
free_count = nnz(ub(:) > lb(:));
settings.hybrid.methods = finish_methods(settings.hybrid, free_count);
% report.phases lists the phases it ran (phase_record), for output.phases.
report = struct('method', methods_text(settings.hybrid, free_count), 'funcCount', 0, 'fval', fval, ...
                'improved', false, 'message', '', 'phases', phase_record('', 0, 0, NaN));
report.phases(1) = [];
if exitflag == 1
  % Reached by a known point, the default scheme's lead or the search.
  report.message = 'Not run: the objective limit was reached.';
  return;
end
if exitflag == -1
  report.message = 'Not run: an output function had stopped the search.';
  return;
end
if ~(settings.max_time - toc(clock) > 0)
  report.message = 'Not run: the time limit had passed.';
  return;
end
free = ub(:) > lb(:);
% A start whose cost is NaN or Inf is no reason to stop: the finish goes on
% from it, and its first finite cost improves on it.
if ~any(free) || ~(cap >= 2) || any(isnan(x(:)))
  report.message = 'Not run: nothing left to improve or no budget left.';
  return;
end
if isinf(cap)
  cap = 200 * nnz(free);
end
% A MaxFunEvals of the caller's own for the local search is honoured too.
cap = min(cap, optimget(settings.hybrid.options, 'MaxFunEvals', Inf));
if strcmp(settings.hybrid.methods{1}, 'fminsearch')
  % fminsearch is sequential: a vectorised fun gets one row a call.
  phase_watch('phase', 'fminsearch', 0, 0, x, fval);
  [x, fval, report, timed_out, stopped] = finish_with_fminsearch(one_point_fun(fun, settings), lb, ub, ...
    x, fval, settings, cap, free, clock, report);
  report.phases = phase_record('fminsearch', report.funcCount, 0, report.fval);
  if fval == -Inf
    % The lowest cost reaches every objective limit, as in the search.
    exitflag = 1;
  elseif stopped
    exitflag = -1;
  end
else
  [x, fval, report, reached, timed_out, stopped] = finish_with_nlopt(fun, lb, ub, x, fval, settings, ...
    cap, clock, report);
  if reached
    exitflag = 1;
  elseif stopped
    exitflag = -1;
  end
end
if timed_out && exitflag ~= 1
  exitflag = -5;
end
end

function text = methods_text(hybrid, free)
% The finish's methods for output.hybrid.method: beyond many_variables free
% variables the default scheme's CMA-ES is diagonal (cmaes_phase).
methods = hybrid.methods;
if isfield(hybrid, 'many_variables') && free > hybrid.many_variables
  methods = strrep(methods, 'cmaes', 'cmaes (diagonal)');
end
text = strjoin(methods, ', ');
end

