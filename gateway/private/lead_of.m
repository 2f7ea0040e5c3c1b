function [lead, call, timed_out] = lead_of(call, fun, lb, ub, settings, clock, known)
% The default scheme's lead phase, when the known points leave the call
% going: kept by the checkpoint once it has run to its end, so that a
% resumed call does not run it again (one cut short by the time limit is
% run again whole, as the uninterrupted call would have run it). timed_out:
% MaxTime passed once the lead had evaluated, which ends the call there. A
% lead kept by a checkpoint of an older version has no runs or method.
timed_out = false;
if isstruct(call.lead)
  lead = call.lead;
  older = struct('runs', 0, 'method', 'bobyqa');
  for name = fieldnames(older)'
    if ~isfield(lead, name{1})
      lead.(name{1}) = older.(name{1});
    end
  end
  lead.stopped = false;
  return;
end
lead = struct('x', NaN(size(lb)), 'fval', NaN, 'funccount', 0, 'reached', false, 'runs', 0, ...
  'stopped', false, 'method', 'bobyqa');
if ~isnan(known.reason) || ~isfield(settings.hybrid, 'lead_share')
  return;
end
phase_watch('base', known.funccount, 0);
phase_watch('phase', 'lead', 0, 0, known.x, known.fval);
lead = lead_phase(fun, lb, ub, settings, clock);
% One stopped by an output function or the stall rule is run again whole
% too, as the call never stopped runs it.
if lead.funccount > 0 && toc(clock) < settings.max_time && ~lead.stopped
  call.lead = lead;
  call.stall = phase_watch('stall');
  save_if_due(call, settings, lb);
end
timed_out = lead.funccount > 0 && ~lead.reached && ~(toc(clock) < settings.max_time);
end
