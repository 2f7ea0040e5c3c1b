function [x, fval, funccount] = best_so_far(call, lb)
% The best point and cost that the call's state holds, and the evaluations
% it keeps: those of the known points, the finished starts, the start in
% progress up to its latest cycle boundary and the local finish up to the
% end of its latest phase. NaN before any evaluation.
x = NaN(size(lb));
fval = NaN;
funccount = 0;
if isstruct(call.result)
  x = call.result.x;
  fval = call.result.fval;
  funccount = call.result.output.funcCount;
  return;
end
candidates = struct('x', {}, 'fval', {});
if isstruct(call.known)
  candidates(end + 1) = struct('x', call.known.x, 'fval', call.known.fval);
  funccount = funccount + call.known.funccount;
end
for k = 1:numel(call.runs)
  candidates(end + 1) = struct('x', call.runs(k).x, 'fval', call.runs(k).fval); %#ok<AGROW>
  funccount = funccount + call.runs(k).funccount;
end
if isstruct(call.current)
  candidates(end + 1) = struct('x', call.current.x, 'fval', call.current.fval);
  funccount = funccount + call.current.counts(1);
end
if isstruct(call.finish)
  candidates(end + 1) = struct('x', call.finish.x, 'fval', call.finish.fval);
  funccount = funccount + call.finish.count;
end
for k = 1:numel(candidates)
  if candidates(k).fval < fval || (isnan(fval) && ~isnan(candidates(k).fval))
    x = candidates(k).x;
    fval = candidates(k).fval;
  end
end
end
