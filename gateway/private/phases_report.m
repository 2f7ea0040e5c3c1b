function phases = phases_report(phases, fval)
% output.phases: the phases that made evaluations, in order, each one's
% fvalBefore and fvalAfter the call's best before and after it (its own
% best as the phase left it in fvalAfter, phase_record). The result of the
% call is the lowest of all, also when it came before the phases (a known
% point of a call with none left to run). Before the first evaluation there
% is no cost: Inf, which every cost improves on (and which, unlike NaN,
% compares equal to itself).
phases = phases([phases.funcCount] > 0);
if isempty(phases)
  return;
end
own = [phases.fvalAfter];
after = own;
best = NaN;
for k = 1:numel(own)
  if is_lower(own(k), best)
    best = own(k);
  end
  after(k) = best;
end
after(end) = fval;
before = num2cell([Inf, after(1:end - 1)]);
after = num2cell(after);
[phases.fvalBefore] = before{:};
[phases.fvalAfter] = after{:};
end
