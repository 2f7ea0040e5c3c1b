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
sentence = no_finite_cost_sentence(fval, output.funcCount);
message = [message ' ' sentence];
output.message = [output.message ' ' sentence];
end
