function best = best_run(runs)
% The lowest cost; a tie goes to the lower seed, and NaN is never best.
best = 1;
for k = 2:numel(runs)
  if runs(k).fval < runs(best).fval || (isnan(runs(best).fval) && ~isnan(runs(k).fval))
    best = k;
  end
end
end
