function [known, call] = initial_points_of(call, fun, lb, settings, clock)
% The known points' result: kept by the checkpoint once all were
% evaluated, so that a resumed call does not evaluate them again.
if isstruct(call.known)
  known = call.known;
  return;
end
known = evaluate_initial_points(fun, lb, settings, clock);
if known.reason ~= 3
  call.known = known;
  save_if_due(call, settings, lb);
end
end
