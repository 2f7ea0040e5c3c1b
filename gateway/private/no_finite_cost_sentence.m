function sentence = no_finite_cost_sentence(fval, funccount)
% Why a call whose best cost is NaN or Inf failed (exit flag -2).
returned = 'NaN';
if fval == Inf
  returned = 'Inf or NaN';
end
plural = 's';
if funccount == 1
  plural = '';
end
sentence = sprintf('No point with a finite cost was found: fun returned only %s in %d evaluation%s.', ...
  returned, funccount, plural);
end
