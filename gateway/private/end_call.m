function call = end_call(call, settings, lb, x, fval, exitflag, output, message)
% The last checkpoint of the call. A call that ended on its own keeps its
% result, which a call resumed from it returns at once; one stopped by an
% output function or by MaxTime keeps its latest state, from which a
% resumed call goes on as if it had not stopped.
if isempty(settings.checkpoint)
  return;
end
if exitflag ~= -1 && exitflag ~= -5
  call.phase = 'done';
  call.current = [];
  call.finish = [];
  call.result = struct('x', x, 'fval', fval, 'exitflag', exitflag, 'output', output, ...
    'message', message);
end
write_checkpoint(call, settings, lb);
end
