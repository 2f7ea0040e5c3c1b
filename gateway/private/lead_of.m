function [lead, call, timed_out] = lead_of(call, fun, lb, ub, settings, clock, known)
% The default scheme's lead phase, when the known points leave the call
% going: kept by the checkpoint once it has run to its end, so that a
% resumed call does not run it again (one cut short by the time limit is
% run again whole, as the uninterrupted call would have run it). timed_out:
% MaxTime passed once the lead had evaluated, which ends the call there.
timed_out = false;
if isstruct(call.lead)
  lead = call.lead;
  return;
end
lead = struct('x', NaN(size(lb)), 'fval', NaN, 'funccount', 0, 'reached', false);
if ~isnan(known.reason)
  return;
end
lead = lead_phase(fun, lb, ub, settings, clock);
if lead.funccount > 0 && toc(clock) < settings.max_time
  call.lead = lead;
  save_if_due(call, settings, lb);
end
timed_out = lead.funccount > 0 && ~lead.reached && ~(toc(clock) < settings.max_time);
end
