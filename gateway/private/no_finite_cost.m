function [exitflag, message, output] = no_finite_cost(fval, exitflag, message, output)
% A call whose best cost is NaN or Inf found no point with a finite cost
% (every phase keeps the lowest cost, NaN only while there is no other): it
% fails with exit flag -2, and the message says so. A call stopped by an
% output function or MaxTime keeps its exit flag, which says why it stopped.
if output.funcCount == 0 || ~(isnan(fval) || fval == Inf)
  return;
end
if exitflag == 0
  exitflag = -2;
end
returned = 'NaN';
if fval == Inf
  returned = 'Inf or NaN';
end
plural = 's';
if output.funcCount == 1
  plural = '';
end
sentence = sprintf('No point with a finite cost was found: fun returned only %s in %d evaluation%s.', ...
  returned, output.funcCount, plural);
message = [message ' ' sentence];
output.message = [output.message ' ' sentence];
end
